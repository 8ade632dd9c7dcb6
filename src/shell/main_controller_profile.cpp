// The own-profile page: its screen and tabs (overview, editor, history, titles, frames; the account tab is in
// main_controller_account.cpp), the rename dialog, the online match history page, and the handlers of the
// card and match-record clients.
//
// Sections:
//   1. clients and the account's identity
//   2. the profile page and its tabs
//   3. history, titles and frames tabs
//   4. the editor and the rename dialog
//   5. the online match history page
#include "core/base/log.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/profile_avatars.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/widget_look.h"
#include "market/profile_screen.h"
#include "pages/profile_name_dialog.h"
#include "pages/profile_overview_model.h"
#include "pages/server_result_card.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "services/server_results.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// Draws every tab of the profile page from state the controller holds: the account record, the
// cached card, the chosen tab and the unsaved draft. Nothing is patched when a server answer
// arrives; the client's signal leads back to profile_page(), which builds the page again, so
// whatever must survive a redraw lives in the controller and not in a widget. Requests go out with
// the current server address and identity, and a cached card is used only while it still matches
// both and the account. The draft is filled from that card, edited by the editor's widgets, and
// dropped on leaving the editor or after a save.
const QColor MUTED{0x93, 0xa9, 0xb6};
const QColor TEXT{0xf1, 0xee, 0xe4};
// The bio field's placeholder spells out the same 120, so the two must change together.
constexpr int BIO_MAX = 120;
constexpr int AVATAR_COLUMNS = 6;

// A missing name reads as an empty string, which the callers take to mean that no username has
// been chosen yet.
QString username_of(const QVariantMap &profile) { return profile.value(QStringLiteral("username")).toString(); }

// Adds a wrapped label to the layout and returns it so that callers can name or align it. The text
// is forced to plain because labels and names come from server records, and Qt would otherwise
// guess at markup in them. The AppStyle font starts at size 24; the sizes 16 to 22 used below stay
// under it.
QLabel *line(QBoxLayout *parent, const QString &text, int size = 18, const QColor &color = TEXT) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    WidgetLook::set_text(label, color, size, size >= 24 ? QString::fromLatin1(AppStyle::FONT) : QString());
    parent->addWidget(label);
    return label;
}

// An absent list gives an empty one, so the loops over it simply draw nothing.
QVariantList title_entries(const QVariantMap &card) { return card.value(QStringLiteral("titles")).toList(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Clients

EOSIdentity *MainController::account_identity() { return online_road()->account_identity(); }

// Looks at road directly instead of going through online_road(), so it can be called before a road
// exists; with no road or no identity the answer is an empty id.
QString MainController::account_actor() {
    EOSIdentity *who = road ? road->account_identity() : nullptr;
    return who ? who->actor_id : QString();
}

// Makes the client on first use and connects its signals that one time. The controller is its
// parent and so owns it. Code that only wants to look at the cache reads the cards field instead,
// which may still be null.
PlayerCards *MainController::player_cards() {
    if (!cards) {
        cards = new PlayerCards(this);
        connect(cards, &PlayerCards::changed, this, &MainController::_card_changed);
        connect(cards, &PlayerCards::failed, this, [this](const QString &text) {
            // A failed save must drop this flag, or the next card to arrive for another reason
            // would be taken for the save's success and would throw the draft away. The draft
            // itself stays, so the player can try again.
            profile_save_pending = false;
            message(text);
        });
    }
    return cards;
}

// Made on first use like the card client, and the history views read the results field directly so
// that drawing them does not create it.
ServerResults *MainController::server_results() {
    if (!results) {
        results = new ServerResults(this);
        connect(results, &ServerResults::completed, this, [this] {
            if (exiting) return;
            // A completed fetch redraws only a view that shows the records, either the separate
            // page or the history tab. Neither redraw fetches again, so this cannot loop.
            if (router.screen() == Screen::SERVER_RESULTS) {
                server_results_page();
            } else if (router.screen() == Screen::PROFILE && profile_tab == u"history") {
                _rebuild_profile();
            }
        });
        connect(results, &ServerResults::failed, this, [this](const QString &text) { message(text); });
    }
    return results;
}

// Runs for each card change, whether it answers a plain get, a title or frame being equipped, or a
// save from the editor.
void MainController::_card_changed() {
    // A card that arrived for another identity or server is not this page's.
    if (cards->actor != account_actor() || cards->origin != server_url) return;
    // Only the editor's save sets this flag, so equipping a title or frame leaves the player on
    // that tab while a save moves on to the overview. The draft is cleared before the rebuild
    // because the editor refills it from the card only when it is empty.
    if (profile_save_pending) {
        profile_save_pending = false;
        profile_draft.clear();
        profile_tab = QStringLiteral("overview");
    }
    if (router.screen() == Screen::PROFILE) _rebuild_profile();
    if (router.screen() == Screen::MENU) refresh_home(false);
}

// A client's news rebuilds the page the player is on; the status line keeps what it said.
void MainController::_rebuild_profile() {
    // The text has to be copied first: profile_page() puts up a new page with its own status
    // label.
    const QString said = router.status() ? router.status()->text() : QString();
    // The same page drawn again for a client's news: the requests the player started keep running.
    rebuilding_profile = true;
    profile_page();
    rebuilding_profile = false;
    // The label is asked for again here, since the one read above belonged to the page just
    // replaced.
    if (QLabel *line = router.status(); line && !said.isEmpty()) {
        line->setText(said);
        line->setVisible(true);
    }
}

// The card cached for this identity, server and account; empty otherwise.
QVariantMap MainController::own_card() {
    if (!cards || cards->own.isEmpty()) return {};
    const QVariantMap account = current_profile();
    // All three must match: the identity, the server and the account id. A card fetched before a
    // switch of server, for example, still sits in the cache but is answered as empty, which
    // callers treat as not loaded.
    if (cards->actor != account_actor() || cards->origin != server_url ||
        cards->own.value(QStringLiteral("account")) != account.value(QStringLiteral("account_id"))) {
        return {};
    }
    return cards->own;
}

// ---------------------------------------------------------------------------------------------------------
// The profile page

void MainController::profile_page() {
    // Works in a fixed order: drop stale data, settle which tab applies, show the page, fill the
    // tab, and only then ask for a missing card.
    EOSIdentity *who = account_identity();
    const QVariantMap account = current_profile();
    PlayerCards *card_client = player_cards();
    // A cached card that own_card() refuses belongs to another identity, server or account. The
    // draft goes with it, because it was filled from that card and would otherwise be offered for
    // saving under the new account.
    if (!card_client->own.isEmpty() && own_card().isEmpty()) {
        card_client->own.clear();
        profile_draft.clear();
    }
    // An account without a username is held in the editor when the gate is on or it came through
    // Google. This overrides the requested tab on each build, so the editor's cancel button also
    // ends up here again until a name exists.
    if (!account.isEmpty() && username_of(account).isEmpty() &&
        (profile_gate || account.value(QStringLiteral("provider")).toString() == u"google")) {
        profile_tab = QStringLiteral("edit");
    }
    auto *page = new ProfileScreen(market);
    page->configure(QStringLiteral("OYUNCU PROFİLİ"), QString(), [this] { menu(); });
    router.show(Screen::PROFILE, page, page->status, [this] { menu(); });
    // The tab is selected before tab_requested is connected, so a signal sent while selecting
    // cannot reach set_profile_tab() and start building the page a second time.
    page->select_tab(profile_tab);
    connect(page, &ProfileScreen::tab_requested, this, &MainController::set_profile_tab);
    connect(page, &ProfileScreen::edit_requested, this, [this] { set_profile_tab(QStringLiteral("edit")); });
    connect(page, &ProfileScreen::name_edit_requested, this, &MainController::open_profile_name_dialog);
    if (profile_tab == u"edit") {
        _profile_editor(page, account);
    } else if (profile_tab == u"history") {
        _profile_history(page);
    } else if (profile_tab == u"titles") {
        _profile_titles(page);
    } else if (profile_tab == u"frames") {
        _profile_frames(page);
    } else if (profile_tab == u"account") {
        _profile_account(page, account);
    } else {
        // The overview is also the fallback for a tab name that matches none of the branches
        // above. The card passed in may be empty while it is still being fetched.
        page->overview(ProfileOverviewModel::build(account, own_card(), journal, prefs.nickname, prefs.disk_skin));
    }
    // Fetches the card only when it is missing. The answer comes back through _card_changed(),
    // which rebuilds this page, and by then the card is present so nothing more is sent. The busy
    // check keeps a rebuild during the request from sending another, and a failure only shows a
    // message, so it does not retry by itself.
    if (!account.isEmpty() && own_card().isEmpty() && !card_client->busy && who) {
        card_client->send(server_url, who, {{QStringLiteral("get"), QString()}});
    }
}

// Takes commands as well as tabs: sync, collection and friends start an action, while the ids in
// the list become the current tab. An id that is neither is ignored.
void MainController::set_profile_tab(const QString &id) {
    static const QStringList TABS{QStringLiteral("overview"), QStringLiteral("history"), QStringLiteral("titles"),
                                  QStringLiteral("frames"),   QStringLiteral("account"), QStringLiteral("edit")};
    if (id == u"sync") {
        profile_tab = QStringLiteral("edit");
        // The editor is put up before the fetch starts, so status text written by the fetch lands
        // on the new page and not on the one being replaced.
        profile_page();
        fetch_server_profile();
    } else if (id == u"collection") {
        market_page(true);
    } else if (id == u"friends") {
        // The same road as the home page's friends tile: sign-in first, then the friends page.
        online_from_menu(QStringLiteral("friends"));
    } else if (TABS.contains(id)) {
        // Choosing another tab discards unsaved edits; choosing the editor while already in it
        // keeps them.
        if (id != u"edit") profile_draft.clear();
        profile_tab = id;
        profile_page();
        // The tab is drawn first from what is already held, then refreshed when the fetch
        // completes. Fetching here and not in profile_page() is what keeps that redraw from asking
        // again.
        if (id == u"history" && !account_actor().isEmpty()) server_results()->fetch(server_url, account_identity());
    }
}

// A "PROFİLİMİ AÇ" button (named "FetchProfile") that fetches the account record.
QPushButton *MainController::_fetch_profile_button(QBoxLayout *parent) {
    QPushButton *button = ProfileScreen::action(QStringLiteral("PROFİLİMİ AÇ"), [this] { fetch_server_profile(); }, parent);
    button->setObjectName(QStringLiteral("FetchProfile"));
    return button;
}

// ---------------------------------------------------------------------------------------------------------
// History, titles and frames

void MainController::_profile_history(ProfileScreen *page) {
    QVBoxLayout *body = page->body();
    line(body, QStringLiteral("SON MAÇLARIN"), 22, BoutiqueStyle::GOLD)->setObjectName(QStringLiteral("ProfileHistoryHeading"));
    // With no results client yet, the list is simply empty and the device's own journal is shown
    // below.
    const QVariantList online = results ? results->current(road ? road->account_identity() : nullptr, server_url) : QVariantList();
    for (const QVariant &entry : online) ServerResultCard::render(body, entry.toMap());
    // The two sources are never mixed: a single online record is enough to hide the local list.
    if (online.isEmpty()) {
        line(body, QStringLiteral("Bu cihazda tamamlanan maçlar · son %1 kayıt").arg(journal.entries.size()), 17, MUTED)
            ->setObjectName(QStringLiteral("ProfileLocalHistory"));
        if (journal.entries.isEmpty()) line(body, QStringLiteral("İlk maçın burada seni bekliyor olacak."), 17, MUTED);
        for (const QVariant &entry : journal.entries) ProfileScreen::match_row(body, entry.toMap());
    }
    // This depends only on a result being held, so the button can appear beside either list or an
    // empty one.
    if (!last_result.isEmpty()) {
        QPushButton *card = ProfileScreen::action(QStringLiteral("SON MAÇ KARTI  ›"), [this] { result_page(); },
                                                  qobject_cast<QHBoxLayout *>(page->footer->layout()));
        card->setObjectName(QStringLiteral("LastResultCard"));
    }
}

// Lists the title ladder from the card, with a button to equip each unlocked title. Without a
// valid card there is nothing to list, so the tab offers the fetch button instead.
void MainController::_profile_titles(ProfileScreen *page) {
    QVBoxLayout *body = page->body();
    const QVariantMap card = own_card();
    if (card.isEmpty()) {
        line(body, QStringLiteral("Galibiyetlerini ve unvanlarını görmek için profilini aç."), 18, MUTED);
        _fetch_profile_button(body);
        return;
    }
    const qint64 wins = card.value(QStringLiteral("wins")).toLongLong();
    line(body, QStringLiteral("%1 doğrulanmış eşleşme galibiyeti").arg(wins), 20, BoutiqueStyle::GOLD);
    auto *grid_widget = new QWidget;
    grid_widget->setObjectName(QStringLiteral("ProfileTitleCollection"));
    auto *grid = new QGridLayout(grid_widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    body->addWidget(grid_widget);
    const QString current = card.value(QStringLiteral("title")).toString();
    int index = 0;
    for (const QVariant &value : title_entries(card)) {
        const QVariantMap entry = value.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        const bool unlocked = entry.value(QStringLiteral("unlocked")).toBool();
        const qint64 required = entry.value(QStringLiteral("required")).toLongLong();
        auto *holder = new QVBoxLayout;
        // Fills two columns row by row: the fifth title has index 4 and lands in row 2, column 0.
        grid->addLayout(holder, index / 2, index % 2);
        ++index;
        QVBoxLayout *tile = ProfileScreen::tile(holder);
        tile->parentWidget()->setObjectName(QStringLiteral("ProfileTitle_") + id);
        line(tile, entry.value(QStringLiteral("label")).toString(), 20, unlocked ? BoutiqueStyle::GOLD : MUTED);
        // A title needing no wins is labelled as the starting one. For the others the count is
        // capped at the goal, so 12 wins towards a title that needs 5 reads "5 / 5" and not "12 /
        // 5".
        line(tile,
             required == 0 ? QStringLiteral("Başlangıç unvanı")
                           : QStringLiteral("%1 / %2 galibiyet").arg(std::min(wins, required)).arg(required),
             16, MUTED);
        const QString caption = id == current ? QStringLiteral("AKTİF")
                                : unlocked    ? QStringLiteral("AKTİF ET")
                                              : QStringLiteral("KİLİTLİ");
        QPushButton *button = ProfileScreen::action(caption, [this, id] {
            // The card is read again at the click, not captured when the tile was drawn, because
            // the account or server may have changed since. If it no longer matches, the click
            // does nothing.
            const QVariantMap held = own_card();
            if (held.isEmpty()) return;
            // The saved avatar and bio go along with the new title. They come from the card, so an
            // editor draft has no part in this, and the save flag is left alone so that the answer
            // redraws this same tab.
            player_cards()->send(server_url, account_identity(),
                                 {{QStringLiteral("avatar"), held.value(QStringLiteral("avatar"))},
                                  {QStringLiteral("bio"), held.value(QStringLiteral("bio"))},
                                  {QStringLiteral("title"), id}});
        }, tile);
        button->setObjectName(QStringLiteral("EquipProfileTitle_") + id);
        // The cards pointer needs no check here, since a non-empty own_card() is only possible
        // once the client exists.
        button->setEnabled(id != current && unlocked && !cards->busy);
    }
}

// Shows one frame for each title entry, previewed around the player's own avatar. It shares the
// title list's order and unlocked flags, so reordering those entries changes which frame a
// fallback id picks.
void MainController::_profile_frames(ProfileScreen *page) {
    QVBoxLayout *body = page->body();
    const QVariantMap card = own_card();
    if (card.isEmpty()) {
        line(body, QStringLiteral("Çerçeve koleksiyonunu görmek için profilini aç."), 18, MUTED);
        _fetch_profile_button(body);
        return;
    }
    // A card with no frame key at all means the server does not offer frames, which differs from a
    // key that is present but empty. The collection is still drawn, with its buttons disabled.
    const bool supported = card.contains(QStringLiteral("frame"));
    if (!supported) {
        line(body, QStringLiteral("Çerçeve seçimi bu sunucuda henüz etkin değil."), 18, MUTED)
            ->setObjectName(QStringLiteral("ProfileFramesUnsupported"));
    }
    const QString equipped = ProfilePortrait::equipped_frame(card);
    const qint64 wins = card.value(QStringLiteral("wins")).toLongLong();
    auto *grid_widget = new QWidget;
    grid_widget->setObjectName(QStringLiteral("ProfileFrameCollection"));
    auto *grid = new QGridLayout(grid_widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    body->addWidget(grid_widget);
    int index = 0;
    for (const QVariant &value : title_entries(card)) {
        const QVariantMap entry = value.toMap();
        // Each title stands for the frame of its place in the ladder: a server whose title ids are not frame
        // ids names the frames by the portrait's own ids, in the same order and with the same wins.
        QString id = entry.value(QStringLiteral("id")).toString();
        // An unknown title id at index 2 takes the third entry of FRAME_IDS. A known id is kept
        // whatever its position, and an unknown one past the end of FRAME_IDS keeps its own name
        // because there is no entry to take.
        if (!ProfilePortrait::FRAME_IDS.contains(id) && index < ProfilePortrait::FRAME_IDS.size()) {
            id = ProfilePortrait::FRAME_IDS.at(index);
        }
        const bool unlocked = entry.value(QStringLiteral("unlocked")).toBool();
        auto *holder = new QVBoxLayout;
        grid->addLayout(holder, index / 2, index % 2);
        ++index;
        QVBoxLayout *tile = ProfileScreen::tile(holder);
        auto *preview = new ProfilePortrait(market);
        preview->setObjectName(QStringLiteral("FramePreview_") + id);
        preview->disk_skin = card.value(QStringLiteral("avatar")).toString();
        preview->set_frame_id(id);
        preview->setFixedSize(110, 110);
        tile->addWidget(preview, 0, Qt::AlignHCenter);
        line(tile, ProfilePortrait::frame_name(id) + QStringLiteral(" çerçeve"), 18, id == equipped ? BoutiqueStyle::GOLD : TEXT);
        if (!unlocked) {
            line(tile, QStringLiteral("%1 / %2 galibiyet").arg(wins).arg(entry.value(QStringLiteral("required")).toLongLong()),
                 16, MUTED);
        }
        const bool on = id == equipped;
        // Being equipped is tested first, so the worn frame reads as worn even if its entry is not
        // marked unlocked.
        QPushButton *button = ProfileScreen::action(on ? QStringLiteral("TAKILI") : unlocked ? QStringLiteral("TAK")
                                                                                            : QStringLiteral("KİLİTLİ"),
                                                    [this, id] {
                                                        // Only the frame id is sent. The saving message
                                                        // appears only if send() reports that the request
                                                        // was taken.
                                                        if (player_cards()->send(server_url, account_identity(),
                                                                                 {{QStringLiteral("frame"), id}})) {
                                                            message(QStringLiteral("Çerçeve kaydediliyor…"));
                                                        }
                                                    },
                                                    tile);
        button->setObjectName(QStringLiteral("EquipProfileFrame_") + id);
        if (on) BoutiqueStyle::apply(button, true);
        // Four conditions must hold: not already worn, unlocked, supported by the server, and no
        // card request running.
        button->setEnabled(!on && unlocked && supported && !cards->busy);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Editor and rename dialog

void MainController::_profile_editor(ProfileScreen *page, const QVariantMap &account) {
    QVBoxLayout *body = page->body();
    const QVariantMap card = own_card();
    // The draft is filled only when empty, so a rebuild caused by a client's news keeps what the
    // player has already changed. It stays empty until a card arrives, as there is nothing to
    // start from.
    if (profile_draft.isEmpty() && !card.isEmpty()) {
        profile_draft = {{QStringLiteral("avatar"), card.value(QStringLiteral("avatar"))},
                         {QStringLiteral("bio"), card.value(QStringLiteral("bio"))},
                         {QStringLiteral("title"), card.value(QStringLiteral("title"))}};
    }
    auto *columns = new QHBoxLayout;
    columns->setSpacing(14);
    body->addLayout(columns);

    _profile_picture(columns, card);
    QVBoxLayout *details = _profile_details(columns, account);
    if (!card.isEmpty()) _profile_card_fields(details, card);

    auto *footer = qobject_cast<QHBoxLayout *>(page->footer->layout());
    // Cancelling goes through set_profile_tab(), which is what discards the draft.
    QPushButton *cancel = ProfileScreen::action(QStringLiteral("VAZGEÇ"), [this] { set_profile_tab(QStringLiteral("overview")); }, footer);
    cancel->setObjectName(QStringLiteral("CancelProfileEdit"));
    if (!card.isEmpty()) {
        QPushButton *save = ProfileScreen::action(QStringLiteral("DEĞİŞİKLİKLERİ KAYDET"), [this] {
            // The flag takes the result of send(), so it is set only for a request that was
            // accepted. The next matching card then ends the save in _card_changed().
            profile_save_pending = player_cards()->send(server_url, account_identity(), QVariantMap(profile_draft));
            if (profile_save_pending) message(QStringLiteral("Profilin kaydediliyor…"));
        }, footer);
        save->setObjectName(QStringLiteral("SavePlayerCard"));
        BoutiqueStyle::apply(save, true);
        save->setEnabled(!cards->busy);
    }
}

// The editor's picture column: the unsaved avatar in the card's frame, and the avatar choices.
void MainController::_profile_picture(QHBoxLayout *columns, const QVariantMap &card) {
    auto *picture_panel = new QWidget;
    columns->addWidget(picture_panel, 2);
    auto *picture_holder = new QVBoxLayout(picture_panel);
    picture_holder->setContentsMargins(0, 0, 0, 0);
    auto *picture = qobject_cast<QVBoxLayout *>(RoomScreen::section(picture_panel, QStringLiteral("PROFİL GÖRSELİ"))->layout());
    // Before a card has filled the draft, the disk skin from the settings stands in as the
    // picture.
    QString avatar = profile_draft.value(QStringLiteral("avatar")).toString();
    if (avatar.isEmpty()) avatar = prefs.disk_skin;
    auto *emblem = new ProfilePortrait(market);
    emblem->setObjectName(QStringLiteral("ProfileEditEmblem"));
    emblem->disk_skin = avatar;
    // The frame comes from the card and not the draft, because the editor does not change frames;
    // that is done on the frames tab.
    emblem->set_frame_id(ProfilePortrait::equipped_frame(card));
    emblem->setFixedSize(150, 150);
    picture->addWidget(emblem, 0, Qt::AlignHCenter);
    QLabel *frame_name = line(picture, ProfilePortrait::frame_name(emblem->frame_id()) + QStringLiteral(" çerçeve"), 17,
                              BoutiqueStyle::GOLD);
    frame_name->setObjectName(QStringLiteral("ProfileFramePreview"));
    frame_name->setAlignment(Qt::AlignCenter);
    QLabel *avatar_name = line(picture, ProfileAvatars::label_for(market, avatar), 17, BoutiqueStyle::GOLD);
    avatar_name->setObjectName(QStringLiteral("ProfileAvatarName"));
    avatar_name->setAlignment(Qt::AlignCenter);
    auto *avatars_widget = new QWidget;
    avatars_widget->setObjectName(QStringLiteral("ProfileAvatars"));
    auto *avatars = new QGridLayout(avatars_widget);
    avatars->setSpacing(6);
    picture->addWidget(avatars_widget);
    const QStringList choices = ProfileAvatars::choices();
    // The click handlers outlive this function, so they share ownership of one list. It is still
    // being filled while the first handlers are connected, yet each sees all the buttons by the
    // time a click can arrive.
    auto buttons = std::make_shared<QList<QPushButton *>>();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString id = choices.at(i);
        auto *button = new QPushButton;
        button->setObjectName(QStringLiteral("ProfileAvatar_") + id);
        button->setFixedSize(52, 52);
        button->setToolTip(ProfileAvatars::label_for(market, id));
        auto *face = new ProfilePortrait(market, button);
        face->disk_skin = id;
        // A 44 pixel face at offset 4 leaves an even 4 pixel edge inside the 52 pixel button,
        // where the selected style stays visible.
        face->setGeometry(4, 4, 44, 44);
        // The portrait covers most of the button, so it lets mouse events through for the button
        // to receive the click.
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        BoutiqueStyle::apply(button, id == avatar);
        button->setProperty("primary", id == avatar);
        // Without a card the choices stay disabled. A click would put only an avatar in the draft,
        // and the editor, finding it no longer empty, would then skip filling in the card's bio
        // and title.
        button->setEnabled(!card.isEmpty());
        // With six columns, the seventh choice has i = 6 and starts row 1 at column 0.
        avatars->addWidget(button, int(i / AVATAR_COLUMNS), int(i % AVATAR_COLUMNS));
        buttons->append(button);
        // A choice changes the draft and the widgets in place, with no rebuild and no request; it
        // reaches the server only with the save button.
        connect(button, &QPushButton::clicked, this, [this, id, button, buttons, emblem, avatar_name] {
            profile_draft.insert(QStringLiteral("avatar"), id);
            emblem->disk_skin = id;
            // The skin was assigned directly to the field, so the repaint is asked for by hand.
            emblem->update();
            avatar_name->setText(ProfileAvatars::label_for(market, id));
            // Every button is restyled, not just the clicked one, so that exactly one stays
            // marked.
            for (QPushButton *other : *buttons) {
                BoutiqueStyle::apply(other, other == button);
                other->setProperty("primary", other == button);
            }
        });
    }
}

// The editor's details column: the username and the rename cards; the card's fields go below them.
QVBoxLayout *MainController::_profile_details(QHBoxLayout *columns, const QVariantMap &account) {
    auto *details_panel = new QWidget;
    columns->addWidget(details_panel, 3);
    auto *details_holder = new QVBoxLayout(details_panel);
    details_holder->setContentsMargins(0, 0, 0, 0);
    auto *details = qobject_cast<QVBoxLayout *>(RoomScreen::section(details_panel, QStringLiteral("OYUNCU BİLGİLERİ"))->layout());
    // With no account record yet, the column only explains the profile and offers to fetch it.
    if (account.isEmpty()) {
        line(details, QStringLiteral("Kullanıcı adını ve oyuncu kartını oluştur."), 19);
        line(details, QStringLiteral("Profilin güncellemelerde korunur. Görünümünü buradan yönetebilirsin."), 16, MUTED);
        _fetch_profile_button(details);
    } else {
        const QString username = username_of(account);
        if (username.isEmpty()) {
            line(details, QStringLiteral("KULLANICI ADINI SEÇ"), 22, BoutiqueStyle::GOLD);
            line(details, QStringLiteral("Bu ad oyunda görünecek. Kullanımdaki bir ad seçilemez."), 16, MUTED);
        }
        QString shown = username;
        // The local nickname is suggested only for an unlinked account with no username, and only
        // if it is a valid name other than the default "Misafir". It is merely the button's
        // caption: the rename dialog is opened with the account's own username.
        if (shown.isEmpty() && !account.value(QStringLiteral("linked")).toBool() && prefs.nickname != u"Misafir" &&
            ServerProfile::valid_name(prefs.nickname)) {
            shown = prefs.nickname;
        }
        if (shown.isEmpty()) shown = QStringLiteral("KULLANICI ADI SEÇ");
        QPushButton *name = ProfileScreen::action(shown, [this] { open_profile_name_dialog(); }, details);
        name->setObjectName(QStringLiteral("AccountUsername"));
        name->setToolTip(QStringLiteral("Kullanıcı adını düzenle"));
        // A record without this key shows no line, while a count of zero is shown as 0.
        if (account.contains(QStringLiteral("rename_cards"))) {
            line(details, QStringLiteral("İsim Değiştirme Kartı · %1").arg(account.value(QStringLiteral("rename_cards")).toLongLong()),
                 17, MUTED)
                ->setObjectName(QStringLiteral("ProfileRenameCards"));
        }
    }
    return details;
}

// The own card's bio and title, kept in the draft until it is saved.
void MainController::_profile_card_fields(QVBoxLayout *details, const QVariantMap &card) {
    // The starting text and the length limit are both set before textChanged is connected, so
    // building the field does not write to the draft.
    auto *bio = new QLineEdit(profile_draft.value(QStringLiteral("bio")).toString());
    bio->setObjectName(QStringLiteral("ProfileBio"));
    bio->setPlaceholderText(QStringLiteral("Hakkında · 120 karakter"));
    bio->setMaxLength(BIO_MAX);
    bio->setMinimumHeight(46);
    details->addWidget(bio);
    // Each keystroke goes into the draft, which is why typed text survives a rebuild that destroys
    // this field.
    connect(bio, &QLineEdit::textChanged, this, [this](const QString &text) { profile_draft.insert(QStringLiteral("bio"), text); });
    auto *titles = new QComboBox;
    titles->setObjectName(QStringLiteral("ProfileTitle"));
    titles->setMinimumHeight(46);
    // An item model is used because locked titles must be disabled one by one. The combo box is
    // its parent and deletes it.
    auto *model = new QStandardItemModel(titles);
    const QString chosen = profile_draft.value(QStringLiteral("title")).toString();
    // Stays at -1, showing no selection, when the draft's title is not in the list.
    int selected = -1;
    for (const QVariant &value : title_entries(card)) {
        const QVariantMap entry = value.toMap();
        const bool unlocked = entry.value(QStringLiteral("unlocked")).toBool();
        QString text = entry.value(QStringLiteral("label")).toString();
        if (!unlocked) text += QStringLiteral(" · %1 galibiyet").arg(entry.value(QStringLiteral("required")).toLongLong());
        auto *item = new QStandardItem(text);
        item->setData(entry.value(QStringLiteral("id")), Qt::UserRole);
        // Locked titles stay visible with the wins they need, but cannot be picked.
        if (!unlocked) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        // The item is not appended yet, so the current row count is exactly the row it is about to
        // take.
        if (entry.value(QStringLiteral("id")).toString() == chosen) selected = model->rowCount();
        model->appendRow(item);
    }
    titles->setModel(model);
    // Setting a model makes Qt choose a row of its own, so the draft's title is selected
    // afterwards. Both steps come before the connection below; otherwise that automatic choice
    // would overwrite the draft.
    titles->setCurrentIndex(selected);
    details->addWidget(titles);
    connect(titles, &QComboBox::currentIndexChanged, this, [this, titles](int index) {
        if (index >= 0) profile_draft.insert(QStringLiteral("title"), titles->itemData(index, Qt::UserRole));
    });
}

// Needs an account record and a page to lie on; without either it does nothing. The name sent from
// an earlier dialog is forgotten each time a new one opens.
void MainController::open_profile_name_dialog() {
    const QVariantMap account = current_profile();
    if (account.isEmpty() || !router.page()) return;
    auto *dialog = new ProfileNameDialog(username_of(account), account.value(QStringLiteral("rename_cards")).toLongLong(), router.page());
    profile_name_error = dialog->error;
    profile_name_sent.clear();
    connect(dialog, &ProfileNameDialog::rename_requested, this, [this](const QString &name, bool spend) {
        ServerProfile *client = server_profile();
        // The busy check comes before the two fields are written, so a second request cannot
        // replace the name and the card choice of a rename still under way.
        if (client->busy) return;
        profile_name_sent = name;
        profile_name_spend = spend;
        client->rename(server_url, account_identity(), name, spend);
    });
    connect(dialog, &ProfileNameDialog::shop_requested, this, [this] { shop_activity_page(QStringLiteral("profile_cards")); });
    dialog->open_form();
}

// The account client's completion on the profile and access pages (the nickname page and a waiting online
// action take it first).
void MainController::_account_page_completed() {
    if (exiting) return;
    if (router.screen() == Screen::PROFILE) {
        // Redraws with the new account record first, because that decides whether a cached card
        // still belongs to this account.
        profile_page();
        // Asks for the card even when one is cached, since the account has just changed. If
        // profile_page() already sent that request, the client is busy and this one is skipped.
        if (EOSIdentity *who = account_identity(); who && !player_cards()->busy) {
            player_cards()->send(server_url, who, {{QStringLiteral("get"), QString()}});
        }
        message(QStringLiteral("Hesap bilgilerin güncellendi."));
    } else if (router.screen() == Screen::ACCESS) {
        access_page();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Online match history page

void MainController::server_results_page() {
    PageKit::Frame frame =
        router.show_frame(Screen::SERVER_RESULTS, QStringLiteral("MAÇ GEÇMİŞİ"), QStringLiteral("Son 20 çevrim içi maçın"));
    // A plain page without a back button; the back key returns to the profile.
    router.set_back([this] { profile_page(); });
    QHBoxLayout *actions = PageKit::row(frame.page);
    kit.button(actions, QStringLiteral("Yenile"), [this] { fetch_server_results(); })->setObjectName(QStringLiteral("ServerResultsRefresh"));
    kit.button(actions, QStringLiteral("‹ Profil"), [this] { profile_page(); })->setObjectName(QStringLiteral("ServerResultsProfile"));
    // Only draws records already held for this identity and server; the refresh button does the
    // fetching, and the completed signal brings the player back here.
    const QVariantList entries = results ? results->current(road ? road->account_identity() : nullptr, server_url) : QVariantList();
    if (entries.isEmpty()) {
        PageKit::label(frame.page, QStringLiteral("Henüz sunucudan alınmış bir hızlı maç kaydın yok. Yenile ile kontrol edebilirsin."), 18)
            ->setObjectName(QStringLiteral("ServerResultsEmpty"));
    }
    for (const QVariant &entry : entries) ServerResultCard::render(frame.page, entry.toMap());
}

void MainController::fetch_server_results() {
    // A refresh counts only while its own page is showing, so a late call from elsewhere sends
    // nothing.
    if (router.screen() != Screen::SERVER_RESULTS) return;
    server_results()->fetch(server_url, account_identity());
}

}  // namespace kovrat
