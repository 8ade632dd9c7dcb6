/*
 * Turns club actions into JSON requests and replaces the page body with the view that comes back.
 * configure() builds the toolbar and an empty body and then asks for the first view; after that,
 * buttons feed packets to send(), directly or through confirm(). send() remembers the asking
 * account, _answered() compares it with the current one, and render() rebuilds the body from
 * nothing. Nothing is changed on screen in advance: a new roster or form appears once a reply has
 * passed valid_view(), while a failed request changes the notice and leaves the old body standing.
 */
#include "menu/clubs_screen.h"

#include "core/base/strict.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_tree.h"
#include "online/identity/eos_identity.h"
#include "platform/http_reply.h"
#include "platform/http_request.h"
#include "platform/server_address.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

// Sections:
//   1. tables and the view check
//   2. building: toolbar, buttons, fields, lists, dialogs
//   3. requests and replies
//   4. rendering

namespace kovrat {

// --- tables and the view check ---

const QList<ClubsScreen::Choice> &ClubsScreen::colors() {
    // The key is what goes to the server and the caption is what the player reads. The first entry
    // is the preselected one.
    static const QList<Choice> list{
        {"gold", "Altın"}, {"blue", "Mavi"}, {"red", "Kırmızı"}, {"green", "Yeşil"}, {"purple", "Mor"}};
    return list;
}

const QList<ClubsScreen::Choice> &ClubsScreen::crests() {
    // Captions must start with the symbol followed by a blank, because crest_symbol() cuts them
    // there.
    static const QList<Choice> list{{"shield", "⬟  Kalkan"}, {"star", "★  Yıldız"}, {"diamond", "◆  Elmas"}};
    return list;
}

QString ClubsScreen::ink(const QString &color) {
    static const QHash<QString, QString> inks{{"gold", "e2bc75"},  {"blue", "75c5fa"},  {"red", "ee817d"},
                                              {"green", "71d4ad"}, {"purple", "bc96f8"}};
    // The value carries no leading '#'; render() adds it when it makes the QColor.
    return inks.value(color, QStringLiteral("e2bc75"));
}

QString ClubsScreen::crest_symbol(const QString &crest) {
    for (const Choice &choice : crests()) {
        // Splitting "★  Yıldız" at blanks and taking field 0 gives "★", so the two blanks after
        // the symbol do no harm.
        if (crest == QLatin1String(choice.key)) return QString::fromUtf8(choice.caption).section(u' ', 0, 0);
    }
    return QStringLiteral("◆");
}

QString ClubsScreen::error_text(const QString &code) {
    static const QHash<QString, QString> texts{
        {"PROFILE_REQUIRED", QStringLiteral("Kulüpleri kullanmak için profilinden oyuncu adı seç.")},
        {"TERMS_REQUIRED", QStringLiteral("Kulüp kurmak için güncel sözleşmeyi kabul et.")},
        {"CLUB_NAME_TAKEN", QStringLiteral("Bu kulüp adı kullanılıyor.")},
        {"ALREADY_IN_CLUB", QStringLiteral("Oyuncu zaten bir kulübe üye.")},
        {"CLUB_FULL", QStringLiteral("Kulüp dolu.")},
        {"CLUB_INVITE_EXPIRED", QStringLiteral("Davet artık geçerli değil.")},
        {"CLUB_INVITE_LIMIT", QStringLiteral("Bekleyen davet sınırına ulaşıldı.")},
        {"PLAYER_NOT_FOUND", QStringLiteral("Oyuncu bulunamadı.")},
        {"CLUB_INVALID", QStringLiteral("Kulüp adını veya oyuncu adını kontrol et.")},
        {"PROFILE_RATE_LIMIT", QStringLiteral("Biraz bekleyip yeniden dene.")},
    };
    // An empty code lands here too, which is what a reply object without an "error" text yields.
    return texts.value(code, FALLBACK);
}

// Checks everything render() later reads without looking again. Colour and crest are checked as
// short texts, not against the tables, so an unknown key passes and is drawn with the defaults of
// ink() and crest_symbol().
bool ClubsScreen::valid_view(const QVariantMap &view) {
    if (Strict::whole(view.value("schema"), 1, 1) != 1 || !Strict::hex(view.value("account"), 32)) return false;
    const QVariant raw_club = view.value("club");
    if (raw_club.isValid()) {
        const std::optional<QVariantMap> club = Strict::map(raw_club);
        if (!club) return false;
        // A missing club and an empty map both mean that the player has no club; a club that has
        // any content must be complete, with at least one member.
        if (!club->isEmpty()) {
            if (!Strict::display_text(club->value("name"), MAX_CLUB_NAME, 1) || !Strict::text(club->value("color"), 32) ||
                !Strict::text(club->value("crest"), 32) || !Strict::hex(club->value("leader"), 32)) {
                return false;
            }
            const std::optional<QVariantList> members = Strict::list(club->value("members"), 1, MAX_MEMBERS);
            if (!members) return false;
            QSet<QString> accounts;
            for (const QVariant &entry : *members) {
                const std::optional<QVariantMap> member = Strict::map(entry);
                if (!member || !Strict::display_text(member->value("username"), MAX_USERNAME)) return false;
                const std::optional<QString> account = Strict::hex(member->value("account"), 32);
                // One repeated account rejects the whole view, since the account decides who is
                // marked as leader and whom a remove button names.
                if (!account || accounts.contains(*account)) return false;
                accounts.insert(*account);
            }
        }
    }
    const QVariant raw_invites = view.value("invites");
    // Invitations may be left out altogether; render() then reads an empty list.
    if (!raw_invites.isValid()) return true;
    const std::optional<QVariantList> invites = Strict::list(raw_invites, 0, MAX_INVITES);
    if (!invites) return false;
    for (const QVariant &entry : *invites) {
        const std::optional<QVariantMap> invite = Strict::map(entry);
        if (!invite || !Strict::hex(invite->value("id"), 32) ||
            !Strict::display_text(invite->value("name"), MAX_CLUB_NAME, 1) || !Strict::text(invite->value("color"), 32)) {
            return false;
        }
    }
    return true;
}

// --- building ---

ClubsScreen::ClubsScreen(QWidget *parent) : QWidget(parent), request(new HttpRequest(this)) {
    setObjectName(QStringLiteral("ClubsScreen"));
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
}

ClubsScreen::~ClubsScreen() = default;

bool ClubsScreen::busy() const { return request->busy(); }

// Call this once, before send() or render(): it creates the notice and the body that both use
// without a null check, and each call adds another toolbar.
void ClubsScreen::configure(const QString &base, EOSIdentity *account_identity, std::function<void()> profile,
                            std::function<void()> sign_in) {
    origin = base;
    identity = account_identity;
    auto *toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("ClubsToolbar"));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    column->addWidget(toolbar);
    notice = RoomScreen::text(QString(), toolbar, 18, RoomScreen::MUTED);
    notice->setObjectName(QStringLiteral("ClubsNotice"));
    notice->setWordWrap(true);
    // Item 0 is the notice; it takes the spare width and keeps the buttons at the right edge.
    row->setStretch(0, 1);
    // Decided once, while the toolbar is built. A later sign-in or sign-out does not swap the
    // button, although send() reads the token afresh each time.
    const bool signed_in = identity && !identity->copy_connect_token().isEmpty();
    if (signed_in) {
        action(toolbar, QStringLiteral("PROFİLİM"), std::move(profile))->setObjectName(QStringLiteral("ClubsProfile"));
    } else {
        action(toolbar, QStringLiteral("GİRİŞ YAP"), std::move(sign_in))->setObjectName(QStringLiteral("ClubsSignIn"));
    }
    action(toolbar, QStringLiteral("YENİLE"), [this] { send({{"action", "get"}}); })
        ->setObjectName(QStringLiteral("ClubsRefresh"));
    body = new QWidget;
    body->setObjectName(QStringLiteral("ClubsBody"));
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    column->addWidget(body);
    column->addStretch(1);
    // Without a token this first call sends nothing and just puts the sign-in text into the
    // notice.
    send({{"action", "get"}});
}

// An empty callback is allowed and gives a button that does nothing. The button is returned so
// that the caller can name it.
QPushButton *ClubsScreen::action(QWidget *parent, const QString &title, std::function<void()> callback, bool primary) {
    auto *button = new QPushButton(title);
    button->setMinimumHeight(48);
    BoutiqueStyle::apply(button, primary);
    connect(button, &QPushButton::clicked, this, [callback = std::move(callback)] {
        if (callback) callback();
    });
    UiTree::add(parent, button);
    return button;
}

QWidget *ClubsScreen::section(const QString &title) { return RoomScreen::section(body, title); }

QLineEdit *ClubsScreen::field(QWidget *parent, const QString &placeholder, int limit) {
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setMaxLength(limit);
    edit->setMinimumHeight(48);
    UiTree::add(parent, edit);
    return edit;
}

QComboBox *ClubsScreen::choices(QWidget *parent, const QList<Choice> &values) {
    auto *list = new QComboBox;
    // The key is stored as item data, so currentData() returns "gold" while the list shows
    // "Altın".
    for (const Choice &choice : values) list->addItem(QString::fromUtf8(choice.caption), QString::fromLatin1(choice.key));
    list->setCurrentIndex(0);
    list->setMinimumHeight(48);
    UiTree::add(parent, list);
    return list;
}

// Asks before a packet is sent. open() returns at once, so the packet is captured by value to
// outlast this call, and the box deletes itself when closed. Declining sends nothing.
void ClubsScreen::confirm(const QString &question, const QVariantMap &packet) {
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Kulüpler"), question, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("ClubsConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *yes = box->addButton(QStringLiteral("Onayla"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Vazgeç"), QMessageBox::RejectRole);
    connect(yes, &QPushButton::clicked, this, [this, packet] { send(packet); });
    box->open();
}

// --- requests and replies ---

void ClubsScreen::send(const QVariantMap &packet) {
    // A packet that arrives while another is under way is dropped, not queued; the player has to
    // press again.
    if (request->busy()) return;
    QByteArray token = identity ? identity->copy_connect_token().toLatin1() : QByteArray();
    // An identity that is null or already destroyed gives an empty token and ends here, so the
    // dereference below needs no check of its own.
    if (token.isEmpty() || !ServerAddress::valid(origin)) {
        notice->setText(SIGN_IN_FIRST);
        return;
    }
    // Kept for _answered(), because the account can change while the request is under way.
    asked_actor = identity->actor_id;
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::BEARER_JSON;
    options.token = token;
    token.fill('\0');
    const QString kind = packet.value("action").toString();
    // The request object outlives each exchange, so the previous handler must go first. Otherwise
    // the third packet's reply would run three handlers, two of them with the action of an older
    // packet.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this, [this, kind](const HttpReply &reply) { _answered(kind, reply); });
    // A false result means the request did not start, so the loading text below must not appear.
    if (!request->post(QUrl(origin + QStringLiteral("/club")), QJsonDocument::fromVariant(packet).toJson(QJsonDocument::Compact),
                       options)) {
        notice->setText(FALLBACK);
        return;
    }
    notice->setText(QStringLiteral("Yükleniyor…"));
}

void ClubsScreen::_answered(const QString &kind, const HttpReply &reply) {
    // The reply belongs to the account that asked. After a switch the body is emptied as well, so
    // no buttons of the former account remain.
    if (!identity || identity->actor_id != asked_actor) {
        notice->setText(QStringLiteral("Hesap değişti. Yenile."));
        _clear_body();
        shown.clear();
        return;
    }
    const std::optional<QVariantMap> object = reply.json_object();
    if (!reply.ok(200) || !object || !valid_view(*object)) {
        // A refusal with {"error": "CLUB_FULL"} shows "Kulüp dolu."; a reply that is no JSON
        // object, or has no known code, shows FALLBACK. The body stays as it was, so typed text is
        // kept.
        notice->setText(object ? error_text(object->value("error").toString()) : FALLBACK);
        return;
    }
    // Sending an invitation changes nothing that render() draws for a leader, so it needs a text
    // of its own; other actions clear the notice and let the new view speak.
    notice->setText(kind == u"invite" ? QStringLiteral("Davet gönderildi.") : QString());
    render(*object);
}

// --- rendering ---

void ClubsScreen::_clear_body() {
    // Direct children are enough, as deeper widgets are destroyed with their parents. Hiding comes
    // first because deleteLater() waits for the event loop, and old and new sections would
    // otherwise show together until then.
    const QList<QWidget *> children = body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        child->hide();
        child->deleteLater();
    }
}

void ClubsScreen::render(const QVariantMap &value) {
    _clear_body();
    // Only a checked view is drawn: every account a button sends back comes from it.
    if (!valid_view(value)) {
        shown.clear();
        return;
    }
    shown = value;
    const QVariantMap club = value.value("club").toMap();
    if (club.isEmpty()) {
        QWidget *form = section(QStringLiteral("KULÜP KUR"));
        form->setObjectName(QStringLiteral("ClubFound"));
        QLineEdit *name = field(form, QStringLiteral("Kulüp adı · 3–22 karakter"), MAX_CLUB_NAME);
        name->setObjectName(QStringLiteral("ClubName"));
        QComboBox *color = choices(form, colors());
        color->setObjectName(QStringLiteral("ClubColor"));
        QComboBox *crest = choices(form, crests());
        crest->setObjectName(QStringLiteral("ClubCrest"));
        action(form, QStringLiteral("KULÜBÜ KUR"),
               [this, name, color, crest] {
                   // The fields are read at the click, not when the form is built. The length
                   // limit applies before trimming, so outer blanks count towards the 22
                   // characters; a name that is too short is still sent and left to the server.
                   send({{"action", "create"}, {"name", name->text().trimmed()}, {"color", color->currentData()},
                         {"crest", crest->currentData()}});
               },
               true)
            ->setObjectName(QStringLiteral("ClubCreate"));
        for (const QVariant &entry : value.value("invites").toList()) {
            const QVariantMap invite = entry.toMap();
            const QString id = invite.value("id").toString();
            QWidget *card = section();
            card->setObjectName(QStringLiteral("ClubInvite"));
            RoomScreen::text(invite.value("name").toString() + QStringLiteral(" · Kulüp daveti"), card, 20,
                             QColor(u'#' + ink(invite.value("color").toString())))
                ->setObjectName(QStringLiteral("ClubInviteTitle"));
            // The invitation's "id" is sent back under the key "club", in accepting and in
            // declining alike.
            action(card, QStringLiteral("KABUL ET"), [this, id] { send({{"action", "accept"}, {"club", id}}); }, true);
            action(card, QStringLiteral("REDDET"), [this, id] { send({{"action", "decline"}, {"club", id}}); });
        }
        // Invitations are drawn only for a player without a club; everything below may rely on a
        // complete club.
        return;
    }
    const QString own = value.value("account").toString();
    const QString leader = club.value("leader").toString();
    // Both sides have passed the 32-digit check, so two empty texts can never match and make
    // someone leader.
    const bool leading = own == leader;
    const QVariantList members = club.value("members").toList();
    QWidget *card = section();
    card->setObjectName(QStringLiteral("ClubRoster"));
    RoomScreen::text(crest_symbol(club.value("crest").toString()) + QStringLiteral("   ") + club.value("name").toString(), card,
                     26, QColor(u'#' + ink(club.value("color").toString())))
        ->setObjectName(QStringLiteral("ClubTitle"));
    // Seven members give "7 / 24 ÜYE".
    RoomScreen::text(QStringLiteral("%1 / %2 ÜYE").arg(members.size()).arg(MAX_MEMBERS), card, 18, RoomScreen::MUTED)
        ->setObjectName(QStringLiteral("ClubCount"));
    for (const QVariant &entry : members) {
        const QVariantMap member = entry.toMap();
        const QString account = member.value("account").toString();
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("ClubMember"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        UiTree::add(card, row);
        RoomScreen::text(member.value("username").toString() +
                             (account == leader ? QStringLiteral("  ·  Kulüp lideri") : QString()),
                         row, 18);
        line->setStretch(0, 1);
        // Leaders get no remove button on their own row; they go through the leave button below,
        // like everyone else.
        if (leading && account != own) {
            // The account is copied into the callback, since the loop's variables are gone by the
            // time of the click.
            action(row, QStringLiteral("ÇIKAR"), [this, account] {
                confirm(QStringLiteral("Üye kulüpten çıkarılsın mı?"), {{"action", "remove"}, {"account", account}});
            })->setObjectName(QStringLiteral("ClubRemove"));
        }
    }
    if (leading) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("ClubInviteRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        UiTree::add(card, row);
        QLineEdit *name = field(row, QStringLiteral("Oyuncu adı"), MAX_USERNAME);
        name->setObjectName(QStringLiteral("ClubInviteName"));
        // The player is invited by typed username, not by account; an unknown name comes back as
        // an error code and shows in the notice.
        action(row, QStringLiteral("DAVET ET"), [this, name] { send({{"action", "invite"}, {"username", name->text().trimmed()}}); },
               true)
            ->setObjectName(QStringLiteral("ClubInviteSend"));
    }
    action(card, QStringLiteral("KULÜPTEN AYRIL"), [this] {
        confirm(QStringLiteral("Kulüpten ayrılmak istiyor musun?"), {{"action", "leave"}});
    })->setObjectName(QStringLiteral("ClubLeave"));
}

}  // namespace kovrat
