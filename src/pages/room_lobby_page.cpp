// Sections:
//   1. construction and tabs
//   2. teams: render_members and the member tiles
//   3. room tab: invitations, room facts, bans
//   4. chat
//   5. disc look
//   6. confirmations
#include "pages/room_lobby_page.h"

#include "menu/lobby_screen.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/records/match_labels.h"
#include "core/sim/game_config.h"
#include "core/sim/vec2.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/product_art.h"
#include "kit/ui/room_field_preview.h"
#include "kit/ui/room_screen.h"
#include "pages/page_parts.h"
#include "pages/room_browser_page.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// The fallback covers a missing name as well as an empty one.
QString member_name(const QVariantMap &member) {
    const QString name = member.value(QStringLiteral("name")).toString();
    return name.isEmpty() ? QStringLiteral("Oyuncu") : name;
}

// Gives 0 or 1 for the two teams and 2 for spectators, which is also where a member without a team
// lands. The clamp matters because the result indexes arrays of three: 7 becomes 2 and -1 becomes
// 0.
int team_of(const QVariantMap &member) {
    const QVariant team = member.value(QStringLiteral("team"));
    return team.isValid() ? std::clamp(team.toInt(), 0, 2) : 2;
}

// The column of a tab's section of the lobby layout.
QVBoxLayout *tab_column(LobbyScreen *screen, int index) {
    QWidget *section = screen->sections.value(LobbyScreen::TABS.value(index));
    auto *column = section ? qobject_cast<QVBoxLayout *>(section->layout()) : nullptr;
    if (column) column->setAlignment(Qt::AlignTop);
    return column;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and tabs

RoomLobbyPage::RoomLobbyPage(const Inputs &page_inputs, const RemoteMarket &remote_market,
                             const CosmeticCatalog &cosmetics, const PageKit &page_kit, LobbyScreen *lobby_screen)
    : QObject(lobby_screen), inputs(page_inputs), market(remote_market), catalog(cosmetics), kit(page_kit),
      root(lobby_screen), screen(lobby_screen) {
    // The tab numbers used below are positions in LobbyScreen::TABS: 0 teams, 1 disc look, 2 chat,
    // 3 voice, 4 room. Reordering that list means changing them here and in the select_tab()
    // calls.
    const PageKit::Frame frame = PageKit::frame_of(lobby_screen);
    _teams_tab(tab_column(lobby_screen, 0));
    _look_tab(tab_column(lobby_screen, 1));
    _chat_tab(tab_column(lobby_screen, 2));
    QVBoxLayout *voice = PageParts::section(tab_column(lobby_screen, 3), QStringLiteral("SES VE MİKROFON"));
    // Keeps the widget of the voice section, not its layout, so that it can be found by name and
    // filled as a whole.
    voice_column = voice->parentWidget();
    voice_column->setObjectName(QStringLiteral("LobbyVoice"));
    _room_tab(tab_column(lobby_screen, 4));

    // Ready and start carry no data; the buttons change nothing on the page themselves. Their text
    // and state follow from the next render_members().
    ready_button = kit.button(frame.footer, QStringLiteral("Hazır ol"), [this] { emit action_requested(QStringLiteral("ready"), {}); });
    ready_button->setObjectName(QStringLiteral("LobbyReady"));
    start_button = kit.button(frame.footer, QStringLiteral("Maçı başlat"), [this] { emit action_requested(QStringLiteral("start"), {}); });
    start_button->setObjectName(QStringLiteral("LobbyStart"));
    if (inputs.dedicated) {
        kit.button(frame.footer, QStringLiteral("DAVET ET  ›"), [this] { emit invite_friends_requested(); })
            ->setObjectName(QStringLiteral("LobbyInvite"));
    }
    kit.button(frame.footer, QStringLiteral("Mikrofon / Ses"), [this] { select_tab(3); })
        ->setObjectName(QStringLiteral("LobbyAudioShortcut"));
    hint = PageKit::label(frame.footer, QString(), 17, PageParts::MUTED);
    hint->setObjectName(QStringLiteral("LobbyHint"));
    select_tab(0);
}

// An index outside the tabs is ignored and the current tab stays.
void RoomLobbyPage::select_tab(int index) {
    if (screen && index >= 0 && index < LobbyScreen::TABS.size()) screen->select_tab(LobbyScreen::TABS[index]);
}

// Whether the own player runs the room, by the last view rendered. The check for an empty actor is
// needed: before the first render the admin is empty as well, and two empty strings would compare
// equal.
bool RoomLobbyPage::_admin() const {
    return !inputs.actor.isEmpty() && current.value(QStringLiteral("admin")).toString() == inputs.actor;
}

// Gives the members a stable order for the tiles: by arrival, then those the arrival list does not
// name, by key. Arrivals who are no longer members and repeated ids are skipped. With arrival c,
// a, c, x and members a, b, c the result is c, a, b.
QStringList RoomLobbyPage::ordered_members(const QVariantMap &view) {
    const QVariantMap members = view.value(QStringLiteral("members")).toMap();
    QStringList order;
    for (const QVariant &id : view.value(QStringLiteral("arrival")).toList()) {
        const QString actor = id.toString();
        if (members.contains(actor) && !order.contains(actor)) order.append(actor);
    }
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (!order.contains(it.key())) order.append(it.key());
    }
    return order;
}

// ---------------------------------------------------------------------------------------------------------
// Teams

void RoomLobbyPage::_teams_tab(QVBoxLayout *column) {
    // Builds the part of the tab that stays: the room name, the rules summary and an empty holder.
    // Everything inside member_list is thrown away and drawn again by render_members(), so nothing
    // lasting belongs there.
    QVBoxLayout *brief = PageKit::card(column);
    QHBoxLayout *line = PageKit::row(brief);
    room_name = PageKit::label(line, QString(), 26);
    room_name->setObjectName(QStringLiteral("LobbyRoomName"));
    // The name stays on one line; render_members() shortens it to fit.
    room_name->setWordWrap(false);
    if (inputs.dedicated) {
        QPushButton *code = kit.button(line, QStringLiteral("ODA KODU"), [this] { _copy_code(); });
        code->setObjectName(QStringLiteral("LobbyRoomCode"));
        code->setToolTip(QStringLiteral("Oda kodunu kopyala"));
    }
    summary = PageKit::label(brief, QString(), 18, PageParts::MUTED);
    summary->setObjectName(QStringLiteral("LobbyRulesSummary"));
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("LobbyTeams"));
    member_list = new QVBoxLayout(holder);
    member_list->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
}

// Redraws the teams and all that depends on the room's state from one full view. A view without
// "members" is ignored, so the page keeps showing the last complete one. `restoring` marks a
// connection being restored: it blocks starting and adding bots and replaces the hint.
void RoomLobbyPage::render_members(const QVariantMap &view, bool restoring) {
    if (!member_list || !view.contains(QStringLiteral("members"))) return;
    // Set before anything is drawn, since _admin() and _member() read `current` and not the view
    // passed in.
    current = view;
    resuming = restoring;
    PageParts::clear(member_list);
    const QVariantMap members = view.value(QStringLiteral("members")).toMap();
    const QStringList order = ordered_members(view);
    // Counted in a pass of its own because the section titles, the buttons and the start rule need
    // the totals before the first tile is drawn.
    int counts[3] = {0, 0, 0};
    bool all_ready = true;
    for (const QString &actor : order) {
        const QVariantMap member = members.value(actor).toMap();
        const int team = team_of(member);
        ++counts[team];
        // Spectators do not hold up the start. With no players at all this stays true, which is
        // why the start rule also asks for both teams to be filled.
        if (team < 2 && !member.value(QStringLiteral("ready")).toBool()) all_ready = false;
    }
    const bool admin = _admin();
    const bool member_here = members.contains(inputs.actor);
    const QVariantMap own = members.value(inputs.actor).toMap();
    // -1 matches none of the three sections, so a viewer who is not a member has no own team. It
    // is also below 2, so tests for a playing team need member_here beside them.
    const int own_team = member_here ? team_of(own) : -1;
    const bool started = view.value(QStringLiteral("started")).toBool();
    const QString gameplay = view.value(QStringLiteral("gameplay"), QStringLiteral("classic")).toString();
    const bool arena = gameplay == u"arena";
    const qint64 size = view.value(QStringLiteral("size")).toLongLong();
    const QString name = view.value(QStringLiteral("name"), QStringLiteral("Özel oda")).toString();

    // Cut to 520 pixels in the label's own font, with an ellipsis at the end.
    if (room_name) room_name->setText(room_name->fontMetrics().elidedText(name, Qt::ElideRight, 520));
    if (summary) {
        // Whole minutes by integer division: 180 seconds give 3, and 90 would give 1.
        summary->setText(QStringLiteral("%1  ·  %2  ·  %3 dk  ·  %4")
                             .arg(MatchLabels::gameplay_label(gameplay), MatchLabels::room_format(gameplay, size))
                             .arg(view.value(QStringLiteral("seconds")).toLongLong() / 60)
                             .arg(RoomBrowserPage::room_visibility(view.value(QStringLiteral("visibility"), QStringLiteral("public")).toString())));
    }
    // The room code is simply the room's id. The line exists only in the dedicated lobby, hence
    // the null check.
    if (code_line) code_line->setText(QStringLiteral("Oda kodu · ") + view.value(QStringLiteral("id")).toString());
    if (room_line) {
        const QString arena_id = catalog.style(QStringLiteral("arena"), view.value(QStringLiteral("arena_theme"), QStringLiteral("classic")));
        const QString ball_id = catalog.style(QStringLiteral("ball"), view.value(QStringLiteral("ball_skin"), QStringLiteral("classic")));
        const auto label_of = [this](const QString &kind, const QString &id) {
            // An id missing from the list gives -1, which max() turns into the first label.
            return catalog.style_labels(kind).value(std::max<qsizetype>(0, catalog.style_ids(kind).indexOf(id)));
        };
        // A view without a readable field falls back to the standard pitch; the size is shown in
        // whole metres.
        const std::optional<Vec2> field = Vec2::from_variant(view.value(QStringLiteral("field")));
        const Vec2 pitch = field ? *field : GameConfig::FIELD;
        room_line->setText(QStringLiteral("%1 · %2 × %3 m · %4 top")
                               .arg(label_of(QStringLiteral("arena"), arena_id))
                               .arg(qint64(pitch.x))
                               .arg(qint64(pitch.y))
                               .arg(label_of(QStringLiteral("ball"), ball_id)));
    }
    if (gameplay_line) gameplay_line->setText(MatchLabels::gameplay_label(gameplay));

    // The two teams share this row side by side. It is added first, so the spectator section,
    // which goes straight into member_list, comes below it.
    QHBoxLayout *sides = PageKit::row(member_list);
    static const char *NAMES[] = {"KIRMIZI TAKIM", "MAVİ TAKIM", "SEYİRCİLER"};
    // In the arena gameplay each section stands for two goals, so the titles name goals instead of
    // team colours; the team numbers stay the same.
    static const char *ARENA_NAMES[] = {"KALE 1 / 2", "KALE 3 / 4", "SEYİRCİLER"};
    const QColor accents[] = {PageParts::RED, PageParts::BLUE, RoomScreen::SECTION_ACCENT};
    for (int team = 0; team < 3; ++team) {
        // The room size is a limit per team, not for the whole room; spectators have a fixed
        // limit.
        const int limit = team < 2 ? int(size) : SPECTATOR_LIMIT;
        QBoxLayout *parent = team < 2 ? static_cast<QBoxLayout *>(sides) : member_list;
        QVBoxLayout *section = PageParts::section(
            parent, QString::fromUtf8(arena ? ARENA_NAMES[team] : NAMES[team]) + QStringLiteral("   %1 / %2").arg(counts[team]).arg(limit),
            accents[team]);
        section->parentWidget()->setObjectName(QStringLiteral("LobbyTeam%1").arg(team));
        const bool full = counts[team] >= limit;
        QString caption = team < 2 ? QStringLiteral("Bu takıma geç") : QStringLiteral("İzleyici ol");
        // The own team is tested before `full`, so a player in a full team reads that it is theirs
        // and not that it is full.
        if (own_team == team) {
            caption = team < 2 ? QStringLiteral("Takımın") : QStringLiteral("İzleyicisin");
        } else if (full) {
            caption = team < 2 ? QStringLiteral("Takım dolu") : QStringLiteral("Seyirci yeri dolu");
        }
        QPushButton *join = kit.button(section, caption, [this, team] {
            // Asks for the own player's move. The tiles stay as they are until a new view arrives
            // through render_members().
            emit action_requested(QStringLiteral("team"), {{QStringLiteral("actor"), inputs.actor}, {QStringLiteral("team"), team}});
        });
        join->setObjectName(QStringLiteral("LobbyJoinTeam%1").arg(team));
        join->setEnabled(member_here && own_team != team && !full && !started);
        // Bots are offered to the admin of a dedicated lobby, and for the two teams only;
        // spectators have no bot button.
        if (team < 2 && admin && inputs.dedicated) {
            QPushButton *bot = kit.button(section, QStringLiteral("+ BOT EKLE"), [this, team] {
                emit action_requested(QStringLiteral("add_bot"), {{QStringLiteral("team"), team}});
            });
            bot->setObjectName(QStringLiteral("LobbyAddBot%1").arg(team));
            bot->setEnabled(!full && !started && !resuming);
        }
        // Players are stacked under their team's buttons, spectators stand next to each other in a
        // row.
        QBoxLayout *tiles = team < 2 ? static_cast<QBoxLayout *>(section) : PageKit::row(section);
        for (const QString &actor : order) {
            const QVariantMap member = members.value(actor).toMap();
            if (team_of(member) != team) continue;
            _member(tiles, actor, member, accents[team]);
        }
        if (team < 2) {
            // One line for each open place: size 3 with 1 player gives two. A team at or over its
            // limit gets none.
            for (int free = counts[team]; free < limit; ++free) {
                PageKit::label(section, QStringLiteral("○   Boş oyuncu yeri"), 17, PageParts::MUTED)
                    ->setObjectName(QStringLiteral("LobbyFreePlace"));
            }
        }
    }

    if (ready_button) {
        ready_button->setText(own.value(QStringLiteral("ready")).toBool() ? QStringLiteral("Hazırdan çık") : QStringLiteral("Hazır ol"));
        // A spectator has nothing to get ready for, and a non-member is kept out by member_here.
        ready_button->setEnabled(member_here && own_team < 2 && !started);
    }
    const bool both = counts[0] > 0 && counts[1] > 0;
    // Starting needs a player in both teams, every player ready, a settled connection and no match
    // under way. The sizes need not match: 2 against 1 can start.
    bool can_start = all_ready && both && !resuming && !started;
    // The arena adds a fixed total of 4 players over both sides, on top of the conditions above.
    if (arena) can_start = can_start && counts[0] + counts[1] == 4;
    if (start_button) {
        // Other members do not see the button at all; the admin sees it greyed out until the start
        // is possible.
        start_button->setVisible(admin);
        start_button->setText(arena ? QStringLiteral("Maçı başlat · 4 oyuncu")
                                    : QStringLiteral("Maçı başlat · %1v%2").arg(counts[0]).arg(counts[1]));
        start_button->setEnabled(can_start);
    }
    if (hint) {
        // Later tests overwrite earlier ones: the general text comes first, the arena has its own,
        // and a connection being restored outranks both.
        QString text = !both ? QStringLiteral("İki takımda da en az bir oyuncu olmalı.")
                       : all_ready ? QStringLiteral("Maç başlayabilir.")
                                   : QStringLiteral("Oyuncuların hazır olması bekleniyor.");
        if (arena) text = can_start ? QStringLiteral("Dört kale · Herkes tek · Üç can") : QStringLiteral("Dört oyuncunun hazır olması gerekiyor.");
        if (resuming) text = QStringLiteral("Bağlantı geri yükleniyor…");
        hint->setText(text);
    }
    // The ban section follows the admin role, so it appears or vanishes with the first view after
    // the role is handed over.
    if (management_holder) management_holder->setVisible(admin);
}

// Draws one player's tile: disc preview, name, state and, where allowed, a menu. The menu has up
// to two parts: moves between teams for the own tile and for the admin, then handing over,
// removing and banning for the admin on others. Tiles hold no state and are rebuilt on each
// render.
void RoomLobbyPage::_member(QBoxLayout *parent, const QString &actor, const QVariantMap &member, const QColor &color) {
    const bool ready = member.value(QStringLiteral("ready")).toBool();
    const bool bot = member.value(QStringLiteral("bot")).toBool();
    const int team = team_of(member);
    const bool self = actor == inputs.actor;
    const bool admin = _admin();
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("LobbyMember"));
    // The id goes along as a property because the object name is the same on all tiles.
    tile->setProperty("actor", actor);
    QColor frame = color;
    frame.setAlphaF(0.5);
    // The selector names the object, so the border stays on the tile and is not inherited by the
    // widgets inside. HexArgb keeps the half transparency, which the plain name() would drop.
    tile->setStyleSheet(QStringLiteral("QFrame#LobbyMember { border: 2px solid %1; border-radius: 8px; }")
                            .arg(ready ? frame.name(QColor::HexArgb) : QStringLiteral("#1c2a3a")));
    parent->addWidget(tile);
    auto *line = new QHBoxLayout(tile);
    BoutiqueStyle::person_preview(market, tile, member.value(QStringLiteral("disk_skin"), QStringLiteral("plain")).toString(), color);
    auto *texts = new QVBoxLayout;
    line->addLayout(texts, 1);
    QString shown = member_name(member);
    // The marks add up: the admin's own tile reads "★ Oyuncu · Sen".
    if (current.value(QStringLiteral("admin")).toString() == actor) shown = QStringLiteral("★ ") + shown;
    if (self) shown += QStringLiteral(" · Sen");
    // A player's name is their own text: a flat button shows it as it is, never as markup.
    auto *name = new QPushButton(shown);
    name->setObjectName(QStringLiteral("LobbyMemberName"));
    name->setFlat(true);
    name->setToolTip(shown);
    // Inspecting works for other human players in a dedicated lobby.
    name->setEnabled(!self && !bot && inputs.dedicated);
    // The disabled colour equals the normal one, since a name that cannot be clicked should not
    // look faded.
    name->setStyleSheet(QStringLiteral("QPushButton { color: #deebf2; text-align: left; } QPushButton:disabled { color: #deebf2; }"));
    // The id is captured by copy: the reference points into a list local to render_members() and
    // is gone by the time of the click.
    connect(name, &QPushButton::clicked, this, [this, actor] { emit inspect_requested(actor); });
    texts->addWidget(name);
    // For a spectator the ready flag is ignored, in the text as in the green colour below.
    QString state = team == 2 ? QStringLiteral("İzleyici") : ready ? QStringLiteral("Hazır") : QStringLiteral("Hazırlanıyor");
    if (bot) state = QStringLiteral("Bot · ") + state;
    PageKit::label(texts, state, 16, team < 2 && ready ? PageParts::GREEN : PageParts::MUTED)
        ->setObjectName(QStringLiteral("LobbyMemberState"));
    // Without rights over this player the tile ends here, with no menu.
    if (!self && !admin) return;
    auto *menu_button = new QToolButton;
    menu_button->setObjectName(QStringLiteral("LobbyMemberMenu"));
    // The admin manages others, while the own tile offers just a change of team, for the admin
    // too.
    menu_button->setText(admin && !self ? QStringLiteral("Yönet  ›") : QStringLiteral("Takım  ›"));
    menu_button->setPopupMode(QToolButton::InstantPopup);
    // The menu is a child of its button and so is deleted with the tile at the next render.
    auto *menu = new QMenu(menu_button);
    menu_button->setMenu(menu);
    line->addWidget(menu_button);
    const QString player = member_name(member);
    const char *moves[] = {"Kırmızı takıma taşı", "Mavi takıma taşı", "Seyircilere taşı"};
    // The position in `moves` is the team number that is sent, so the texts must keep the order of
    // team_of().
    for (int target = 0; target < 3; ++target) {
        QAction *move = menu->addAction(QString::fromUtf8(moves[target]));
        move->setData(target);
        // The current team is greyed out, and a bot cannot be made a spectator.
        move->setEnabled(team != target && !(target == 2 && bot));
        connect(move, &QAction::triggered, this, [this, actor, target] {
            emit action_requested(QStringLiteral("team"), {{QStringLiteral("actor"), actor}, {QStringLiteral("team"), target}});
        });
    }
    // From here on the admin acts on somebody else; nobody can remove or ban themselves through
    // this menu.
    if (!(admin && !self)) return;
    menu->addSeparator();
    // The second text of each pair is the action name. It travels through confirm_member_action()
    // into action_requested unchanged, so renaming it changes the request.
    const std::pair<const char *, const char *> manage[] = {
        {"Yöneticiliği devret", "admin"}, {"Odadan çıkar", "kick"}, {"Odadan yasakla", "ban"}};
    for (int i = 0; i < 3; ++i) {
        QAction *item = menu->addAction(QString::fromUtf8(manage[i].first));
        // Continues the numbering of the three moves, so data 0 to 5 is unique within the menu.
        item->setData(3 + i);
        // Index 1 is "kick", the one action open for a bot; it can neither lead the room nor be
        // banned.
        item->setEnabled(!(bot && i != 1));
        const QString kind = QString::fromLatin1(manage[i].second);
        // These actions are confirmed first, unlike the moves above, which are sent at once.
        connect(item, &QAction::triggered, this, [this, actor, player, kind] { confirm_member_action(actor, player, kind); });
    }
}

// ---------------------------------------------------------------------------------------------------------
// Room tab: invitations, room facts, bans

void RoomLobbyPage::_copy_code() {
    QApplication::clipboard()->setText(current.value(QStringLiteral("id")).toString());
    emit status(QStringLiteral("Oda kodu kopyalandı."));
}

// Builds the invitation, the room facts and the ban list once. The labels start empty and are
// filled by render_members(), the bans by render_management().
void RoomLobbyPage::_room_tab(QVBoxLayout *column) {
    QVBoxLayout *invite = PageParts::section(column, QStringLiteral("ARKADAŞ DAVET ET"));
    if (inputs.dedicated) {
        QHBoxLayout *code = PageKit::row(invite);
        code_line = PageKit::label(code, QStringLiteral("Oda kodu · "), 18);
        code_line->setObjectName(QStringLiteral("LobbyCodeLine"));
        code_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        kit.button(code, QStringLiteral("Oda kodunu kopyala"), [this] { _copy_code(); })
            ->setObjectName(QStringLiteral("LobbyCopyCode"));
    }
    PageKit::label(invite, QStringLiteral("Özel odada aşağıdaki kimliği davet et; arkadaşın ardından oda koduyla katılabilir."),
                   17, PageParts::MUTED);
    QHBoxLayout *line = PageKit::row(invite);
    invite_field = PageKit::edit(line, QStringLiteral("Arkadaşının davet kimliği"));
    invite_field->setObjectName(QStringLiteral("LobbyInviteId"));
    invite_field->setMaxLength(MAX_INVITE_ID);
    kit.button(line, QStringLiteral("Davet et"), [this] {
        // Blanks around a pasted id are dropped and an empty one is refused. The field is not
        // cleared afterwards.
        const QString id = invite_field->text().trimmed();
        if (id.isEmpty()) {
            emit status(QStringLiteral("Arkadaşının davet kimliğini gir."));
            return;
        }
        emit action_requested(QStringLiteral("invite"), {{QStringLiteral("actor"), id}});
    })->setObjectName(QStringLiteral("LobbyInviteSend"));
    kit.button(invite, QStringLiteral("Davet kimliğimi kopyala"), [this] {
        QApplication::clipboard()->setText(inputs.actor);
        emit status(QStringLiteral("Davet kimliğin kopyalandı."));
    })->setObjectName(QStringLiteral("LobbyCopyOwnId"));

    QVBoxLayout *facts = PageParts::section(column, QStringLiteral("ODA BİLGİLERİ"));
    // The callbacks read `current` each time they are called, so the preview needs no copy of the
    // room's values. Before the first view `current` is empty, which is why each has a fallback.
    RoomFieldPreview *preview = RoomScreen::field_preview(
        market, facts->parentWidget(),
        [this] {
            const std::optional<Vec2> field = Vec2::from_variant(current.value(QStringLiteral("field")));
            return field ? *field : GameConfig::FIELD;
        },
        [this] { return current.value(QStringLiteral("arena_theme"), QStringLiteral("classic")).toString(); },
        [this] { return current.value(QStringLiteral("gameplay"), QStringLiteral("classic")).toString(); },
        [this] {
            const QVariant width = current.value(QStringLiteral("goal_width"));
            // A room that reports no goal width gets the one that belongs to its gameplay.
            return width.isValid() ? width.toDouble()
                                   : RoomScreen::preview_goal_width(current.value(QStringLiteral("gameplay"), QStringLiteral("classic")).toString());
        });
    preview->setObjectName(QStringLiteral("LobbyFieldPreview"));
    preview->setMinimumHeight(160);
    gameplay_line = PageKit::label(facts, QString(), 18, PageParts::GOLD);
    gameplay_line->setObjectName(QStringLiteral("LobbyGameplay"));
    room_line = PageKit::label(facts, QString(), 18);
    room_line->setObjectName(QStringLiteral("LobbyRoomFacts"));

    QVBoxLayout *bans = PageParts::section(column, QStringLiteral("ODA YÖNETİMİ · YASAKLAR"));
    // Climbs three levels from the section's content to the widget that is shown or hidden as a
    // whole. The number of steps depends on the nesting PageParts::section() builds, so a change
    // there must be followed here.
    management_holder = bans->parentWidget()->parentWidget()->parentWidget();
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("LobbyManagement"));
    management_list = new QVBoxLayout(holder);
    management_list->setContentsMargins(0, 0, 0, 0);
    bans->addWidget(holder);
    // Hidden until the first render_members() tells whether the own player is the admin.
    management_holder->setVisible(false);
}

// Draws the ban list for the admin. The role comes from `current`, so render_members() has to run
// first with the matching view; otherwise the list stays empty. Clearing precedes the role check
// so that a former admin's list does not remain.
void RoomLobbyPage::render_management(const QVariantList &banned) {
    if (!management_list) return;
    PageParts::clear(management_list);
    if (!_admin()) return;
    PageKit::label(management_list, QStringLiteral("Yasaklı oyuncular · %1/%2").arg(banned.size()).arg(MAX_BANS), 18)
        ->setObjectName(QStringLiteral("LobbyBanCount"));
    if (banned.isEmpty()) {
        PageKit::label(management_list, QStringLiteral("Yasaklı oyuncu yok."), 17, PageParts::MUTED);
        return;
    }
    for (const QVariant &entry : banned) {
        const QVariantMap row = entry.toMap();
        QVBoxLayout *card = PageKit::card(management_list);
        QHBoxLayout *line = PageKit::row(card);
        PageKit::label(line, row.value(QStringLiteral("name")).toString(), 18);
        const QString actor = row.value(QStringLiteral("actor")).toString();
        // The id is copied into the button's handler, as the row ends with the loop pass.
        kit.button(line, QStringLiteral("Yasağı kaldır"), [this, actor] {
            emit action_requested(QStringLiteral("unban"), {{QStringLiteral("actor"), actor}});
        })->setObjectName(QStringLiteral("LobbyUnban"));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Chat

void RoomLobbyPage::_chat_tab(QVBoxLayout *column) {
    QVBoxLayout *chat = PageParts::section(column, QStringLiteral("ODA SOHBETİ · HERKES"));
    chat_log = new QPlainTextEdit;  // plain text only: chat lines are other players' words
    chat_log->setObjectName(QStringLiteral("LobbyChatLog"));
    chat_log->setReadOnly(true);
    chat_log->setMinimumHeight(200);
    chat->addWidget(chat_log);
    // The log lives in chat_text and the widget only mirrors it; append_chat() adds to this first
    // line.
    chat_text = QStringLiteral("İki takım ve seyirciler bu sohbeti görür.");
    chat_log->setPlainText(chat_text);
    QHBoxLayout *line = PageKit::row(chat);
    chat_field = PageKit::edit(line, QStringLiteral("Takımına ve rakibine mesaj yaz"));
    chat_field->setObjectName(QStringLiteral("LobbyChatInput"));
    chat_field->setMaxLength(MAX_CHAT);
    connect(chat_field, &QLineEdit::returnPressed, this, &RoomLobbyPage::_send_chat);
    kit.button(line, QStringLiteral("Gönder"), [this] { _send_chat(); })->setObjectName(QStringLiteral("LobbyChatSend"));
}

// Enter and the button both come here. Text of blanks alone is not sent; other text goes out as
// typed. The own line is not added to the log here, that is left to append_chat().
void RoomLobbyPage::_send_chat() {
    if (!chat_field || chat_field->text().trimmed().isEmpty()) return;
    emit action_requested(QStringLiteral("chat"), {{QStringLiteral("text"), chat_field->text()}});
    chat_field->clear();
}

// Adds a line and keeps the newest CHAT_LOG_LIMIT characters. If the text is 7 over the limit, the
// oldest 7 characters go, even in the middle of a line.
void RoomLobbyPage::append_chat(const QString &line) {
    chat_text += QLatin1Char('\n') + line;
    if (chat_text.size() > CHAT_LOG_LIMIT) chat_text = chat_text.right(CHAT_LOG_LIMIT);
    if (chat_log) chat_log->setPlainText(chat_text);
}

// ---------------------------------------------------------------------------------------------------------
// Disc look

void RoomLobbyPage::_look_tab(QVBoxLayout *column) {
    // Offers the disc styles. Those not owned are listed but greyed out, and "plain" is open to
    // everyone.
    QVBoxLayout *look = PageParts::section(column, QStringLiteral("DİSK GÖRÜNÜMÜ"));
    PageKit::label(look, QStringLiteral("Disk görünümün"), 17, PageParts::MUTED);
    skin_picker = new QComboBox;
    skin_picker->setObjectName(QStringLiteral("LobbyDiskSkin"));
    skin_picker->setMinimumHeight(48);
    look->addWidget(skin_picker);
    const QStringList ids = catalog.style_ids(QStringLiteral("disk"));
    const QStringList labels = catalog.style_labels(QStringLiteral("disk"));
    auto *model = qobject_cast<QStandardItemModel *>(skin_picker->model());
    for (int i = 0; i < ids.size(); ++i) {
        skin_picker->addItem(labels.value(i), ids[i]);
        const bool owned = ids[i] == u"plain" || (inputs.owns_disk && inputs.owns_disk(ids[i]));
        if (model && model->item(i)) model->item(i)->setEnabled(owned);
    }
    // Selected before the handler is connected; a skin not in the list falls back to the first
    // entry.
    skin_picker->setCurrentIndex(std::max(0, skin_picker->findData(catalog.disk(inputs.disk_skin))));
    // `activated` reports picks by the user only, unlike currentIndexChanged, so setting the index
    // from code announces no choice.
    connect(skin_picker, &QComboBox::activated, this, [this](int index) {
        const QString id = skin_picker->itemData(index).toString();
        // Asked again at the moment of the pick, because the entries were enabled or greyed out
        // once, when the page was built.
        if (id == u"plain" || (inputs.owns_disk && inputs.owns_disk(id))) emit skin_chosen(id);
    });
    PageKit::label(look, QStringLiteral("Takım rengin korunur. Bu maçın topunu ve stadyumunu oda sahibi belirler."), 17,
                   PageParts::MUTED);
}

// ---------------------------------------------------------------------------------------------------------
// Confirmations

bool RoomLobbyPage::has_confirmation() const { return PageParts::has_confirmation(root); }

// Asks before an action on a member is sent. It does nothing for a player who is not the admin or
// while another dialog is open, so dialogs do not stack. The action is "admin" or "kick"; anything
// else takes the title for a ban.
void RoomLobbyPage::confirm_member_action(const QString &actor, const QString &player_name, const QString &action) {
    if (!_admin() || has_confirmation()) return;
    const QString title = action == u"admin"  ? QStringLiteral("Yöneticiliği devret")
                          : action == u"kick" ? QStringLiteral("Oyuncuyu çıkar")
                                              : QStringLiteral("Oyuncuyu yasakla");
    // The question joins name and title, as in "Oyuncu · Oyuncuyu çıkar?". Actor and action are
    // captured by copy, since the dialog outlives this call.
    PageParts::confirm(root, title, player_name + QStringLiteral(" · ") + title + QStringLiteral("?"),
                       QStringLiteral("Onayla"), QStringLiteral("Vazgeç"), [this, actor, action] {
                           // The room may have moved on while the dialog was open.
                           if (_admin() && current.value(QStringLiteral("members")).toMap().contains(actor)) {
                               emit action_requested(action, {{QStringLiteral("actor"), actor}});
                           }
                       });
}

// Open to every member, so there is no role check. Leaving itself happens outside this page:
// confirming emits leave_confirmed, declining emits nothing.
void RoomLobbyPage::confirm_leave() {
    if (has_confirmation()) return;
    PageParts::confirm(root, QStringLiteral("Odadan ayrıl"), QStringLiteral("Lobiden ayrılıp oda listesine dönmek istiyor musun?"),
                       QStringLiteral("Odadan ayrıl"), QStringLiteral("Lobide kal"), [this] { emit leave_confirmed(); });
}

}  // namespace kovrat
