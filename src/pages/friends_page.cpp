/*
 * Lays out tabs, a contact list and a player search once, then redraws the list and the search
 * answer whenever data arrives. The constructor makes empty holders; render() fills the list from
 * a social view, and render_search() fills the results against the latest view. The page changes
 * no social data itself: clicks become signals carrying an account id, and new rows appear with
 * the next render(). The tab and room state are fixed at construction.
 */
#include "pages/friends_page.h"

#include "kit/ui/boutique_style.h"
#include "pages/page_parts.h"
#include "pages/player_search_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// An absent or empty name shows as "Oyuncu", so a row never has a blank label.
QString name_of(const QVariantMap &row, const char *key = "name") {
    const QString name = row.value(QString::fromLatin1(key)).toString();
    return name.isEmpty() ? QStringLiteral("Oyuncu") : name;
}

QString skin_of(const QVariantMap &row) {
    const QString skin = row.value(QStringLiteral("skin")).toString();
    return skin.isEmpty() ? QStringLiteral("plain") : skin;
}

}  // namespace

// `market` and `kit` are kept as references and used by later redraws, so both must outlive the
// page. The page itself is a child of the frame's root and goes with it.
FriendsPage::FriendsPage(const Inputs &page_inputs, const RemoteMarket &remote_market, const PageKit &page_kit,
                         const PageKit::Frame &frame)
    : QObject(frame.root), inputs(page_inputs), market(remote_market), kit(page_kit), root(frame.root) {
    QHBoxLayout *tabs = PageKit::row(frame.page);
    // Parallel to TABS: the same order and at least as many entries, since both are read with one
    // index.
    const char *captions[] = {"ARKADAŞLAR", "SON OYNANANLAR", "ENGELLENENLER"};
    // indexOf gives -1 for a tab that TABS lacks; the lower bound turns that into 0, which keeps
    // the index valid for `captions`.
    int selected = std::max<qsizetype>(0, TABS.indexOf(inputs.tab));
    for (int i = 0; i < TABS.size(); ++i) {
        const QString id = TABS[i];
        QPushButton *tab = kit.button(tabs, QString::fromUtf8(captions[i]), [this, id] { emit tab_selected(id); });
        tab->setObjectName(QStringLiteral("FriendsTab_") + id);
        BoutiqueStyle::navigation(tab, i == selected);
    }
    QHBoxLayout *columns = PageKit::row(frame.page);
    QVBoxLayout *list_section = PageParts::section(columns, QString::fromUtf8(captions[selected]), PageParts::GOLD);
    columns->setStretch(0, 3);
    QVBoxLayout *search_section = PageParts::section(columns, QStringLiteral("OYUNCU ARA"));
    columns->setStretch(1, 2);
    field = PageKit::edit(search_section, QStringLiteral("Oyuncu adı"));
    field->setObjectName(QStringLiteral("PlayerSearch"));
    // Equals the longest name valid_username accepts.
    field->setMaxLength(MAX_SEARCH);
    connect(field, &QLineEdit::returnPressed, this, &FriendsPage::search);
    kit.button(search_section, QStringLiteral("OYUNCU ARA  ›"), [this] { search(); })->setObjectName(QStringLiteral("PlayerSearchButton"));
    // The results have a holder apart from the list's, so clearing the list in render() does not
    // touch them.
    auto *result_holder = new QWidget;
    result_holder->setObjectName(QStringLiteral("PlayerSearchResults"));
    results = new QVBoxLayout(result_holder);
    results->setContentsMargins(0, 0, 0, 0);
    search_section->addWidget(result_holder);
    if (inputs.in_room) {
        QPushButton *share = kit.button(frame.page, QStringLiteral("DAVET BAĞLANTISINI PAYLAŞ  ›"), [this] { emit share_requested(); });
        share->setObjectName(QStringLiteral("ShareRoomInvite"));
        PageKit::primary_action(share);
        // In a room the button is always shown, but it can be pressed only by the room's
        // administrator and only before the match starts.
        share->setEnabled(inputs.room_admin && !inputs.match_started);
    }
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("SocialList"));
    list = new QVBoxLayout(holder);
    list->setContentsMargins(0, 0, 0, 0);
    list_section->addWidget(holder);
    kit.button(frame.footer, QStringLiteral("YENİLE"), [this] { emit refresh_requested(); })->setObjectName(QStringLiteral("SocialRefresh"));
}

bool FriendsPage::valid_username(const QString &text) {
    static const QRegularExpression RULE(QStringLiteral("^[A-Za-z0-9_]{3,20}$"));
    return RULE.match(text).hasMatch();
}

// Shared by the Enter key, the button and outside callers. Surrounding blanks are dropped, so "
// ali_1 " searches for "ali_1". If the field is already destroyed, the QPointer is null and the
// empty text fails the name rule.
void FriendsPage::search() {
    const QString text = field ? field->text().trimmed() : QString();
    if (!valid_username(text)) {
        emit status(QStringLiteral("En az 3 harf, rakam veya alt çizgi yaz."));
        return;
    }
    emit search_requested(text);
}

void FriendsPage::render(const QVariantMap &view) {
    // Stored before anything is drawn, because render_search() at the end reads it.
    current = view;
    PageParts::clear(list);
    // The tab's id is also the view's key for its rows. The friends tab differs: it draws two
    // lists, requests above friends.
    if (inputs.tab != u"friends") {
        const QVariantList rows = view.value(inputs.tab).toList();
        for (const QVariant &row : rows) _contact_row(row.toMap(), true);
        if (rows.isEmpty()) PageKit::label(list, QStringLiteral("Henüz oyuncu yok."), 18, PageParts::MUTED);
    } else {
        for (const QVariant &entry : view.value(QStringLiteral("requests")).toList()) {
            const QVariantMap row = entry.toMap();
            const QString account = row.value(QStringLiteral("account")).toString();
            QHBoxLayout *line = PageKit::row(list);
            QLabel *label = PageKit::label(line, name_of(row) + QStringLiteral(" · arkadaşlık isteği"), 18, PageParts::GOLD);
            label->setObjectName(QStringLiteral("FriendRequestName"));
            kit.button(line, QStringLiteral("KABUL ET"), [this, account] { emit social_action(QStringLiteral("accept"), account); })
                ->setObjectName(QStringLiteral("FriendRequestAccept"));
            // Refusing a request sends the same "remove" action as ending a friendship; the
            // receiver gets just the account.
            kit.button(line, QStringLiteral("REDDET"), [this, account] { emit social_action(QStringLiteral("remove"), account); })
                ->setObjectName(QStringLiteral("FriendRequestRefuse"));
        }
        const QVariantList friends = view.value(QStringLiteral("friends")).toList();
        for (const QVariant &entry : friends) _friend_row(entry.toMap());
        // Looks at the friends alone, so the note can stand below pending requests.
        if (friends.isEmpty()) PageKit::label(list, QStringLiteral("Arkadaş listen boş."), 18, PageParts::MUTED);
    }
    // The results are drawn against the view, so a new view means drawing them again. `searched`
    // tells an empty answer from no answer yet, which an empty list could not.
    if (searched) render_search(last_search);
}

void FriendsPage::_contact_row(const QVariantMap &row, bool with_skin) {
    QHBoxLayout *line = PageKit::row(list);
    PageKit::label(line, name_of(row), 19)->setObjectName(QStringLiteral("SocialContactName"));
    const QString account = row.value(QStringLiteral("account")).toString();
    const QString name = name_of(row);
    const QString skin = with_skin ? skin_of(row) : QStringLiteral("plain");
    // The lambda captures copies, because `row` refers to a map that is gone by the time the
    // button is clicked.
    kit.button(line, QStringLiteral("PROFİL"), [this, account, name, skin] { emit card_requested(account, name, skin); })
        ->setObjectName(QStringLiteral("SocialContactCard"));
}

void FriendsPage::_friend_row(const QVariantMap &row) {
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("FriendRow"));
    auto *line = new QHBoxLayout(tile);
    list->addWidget(tile);
    const bool online = row.value(QStringLiteral("online")).toBool();
    BoutiqueStyle::person_preview(market, tile, skin_of(row));
    QLabel *name = PageKit::label(line, QString(), 19);
    name->setObjectName(QStringLiteral("FriendName"));
    name->setWordWrap(false);
    // Set after the label exists, since shortening needs the metrics of the label's own font.
    // Names wider than 260 pixels end in an ellipsis; the profile and removal buttons below use
    // the full name.
    name->setText(name->fontMetrics().elidedText(name_of(row), Qt::ElideRight, 260));
    PageKit::label(line, online ? QStringLiteral("● Çevrimiçi") : QStringLiteral("○ Çevrimdışı"), 17,
                   online ? PageParts::CYAN : PageParts::MUTED)
        ->setObjectName(QStringLiteral("FriendOnline"));
    const QString account = row.value(QStringLiteral("account")).toString();
    const QString player = name_of(row);
    QPushButton *invite = kit.button(line, QStringLiteral("DAVET ET"), [this, account] { emit social_action(QStringLiteral("invite"), account); });
    invite->setObjectName(QStringLiteral("FriendInvite"));
    // An invitation needs all three: the friend is online, the player is in a room and administers
    // it.
    invite->setEnabled(online && inputs.in_room && inputs.room_admin);
    kit.button(line, QStringLiteral("PROFİL"), [this, account, player] { emit card_requested(account, player, QStringLiteral("plain")); })
        ->setObjectName(QStringLiteral("FriendCard"));
    // Removing a friend cannot be undone from here: the player confirms it first.
    kit.button(line, QStringLiteral("KALDIR"), [this, account, player] {
        // The click only opens the question; the inner callback, handed over with the account
        // copied in, emits the removal.
        PageParts::confirm(root, QStringLiteral("Arkadaşlıktan çıkar"),
                           player + QStringLiteral(" arkadaş listenden çıkarılsın mı?"), QStringLiteral("Çıkar"),
                           QStringLiteral("Vazgeç"), [this, account] { emit social_action(QStringLiteral("remove"), account); });
    })->setObjectName(QStringLiteral("FriendRemove"));
}

// Keeps the answer so that render() can draw it again later. On that path `players` is last_search
// itself, and the assignment changes nothing.
void FriendsPage::render_search(const QVariantList &players) {
    last_search = players;
    searched = true;
    PlayerSearchList::render(
        kit, results, players, current,
        {[this](const QString &account) { emit social_action(QStringLiteral("request"), account); },
         [this](const QString &account, const QString &name) { emit card_requested(account, name, QStringLiteral("plain")); }});
}

}  // namespace kovrat
