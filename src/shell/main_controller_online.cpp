#include "core/base/log.h"
#include "match/ceremony/cup_ceremony.h"
#include "menu/menu_music_controller.h"
#include "pages/match_intro_page.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/match_parts.h"
#include "shell/match_stage.h"
#include "shell/online_match_driver.h"
#include "services/party_client.h"
#include "shell/quick_match_road.h"
#include "pages/result_page.h"
#include "services/coin_wallet.h"
#include "services/server_profile.h"
#include "online/server/dedicated_authority.h"
#include "shell/settings_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

constexpr int ROAD_FRAME_MS = 16;
// The cup ceremony's length as the server states it; any other length opens the usual lineup.
constexpr qint64 CUP_CEREMONY_MS = 12000;

bool matchmaking_view(const QVariantMap &view) { return view.value(QStringLiteral("matchmaking")).toBool(); }

}  // namespace

QuickMatchRoad *MainController::_make_road() {
    if (road) return road;
    road = new QuickMatchRoad(market, catalog, this);
    road->key_file = device_key_file;
    auto *frames = new QTimer(road);
    frames->setInterval(ROAD_FRAME_MS);
    // The phone's loop stands still while the app is in the background: the connection takes up its recovery
    // when the app comes back, inside the recovery window.
    connect(frames, &QTimer::timeout, road, [this] {
        if (!application_paused) road->update();
    });
    frames->start();
    _wire_queues();
    connect(&road->queue, &QuickMatchClient::changed, this, &MainController::update_quick_match);
    connect(&road->queue, &QuickMatchClient::failed, this, [this](const QString &text) { message(server_text(text)); });
    connect(road, &QuickMatchRoad::failed, this, &MainController::_road_failed);
    connect(road, &QuickMatchRoad::admitted, this, [this] { update_quick_match(); });
    _wire_competition();
    connect(&road->lobby, &ILobbyService::room_changed, this, &MainController::_match_roster);
    connect(&road->lobby, &ILobbyService::room_changed, this, &MainController::_online_room);
    connect(&road->lobby, &ILobbyService::room_changed, this, &MainController::_room_view_upkeep);
    connect(&road->lobby, &ILobbyService::admitted, this, &MainController::_online_admitted);
    connect(&road->lobby, &ILobbyService::match_started, this, [this] {
        Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: authority start event"));
        _start_online();
    });
    connect(&road->connection, &DedicatedConnection::connection_ready, this, [this] {
        // A cold recovery that got its room back goes on as the quick match it was.
        if (login_destination == u"match-recovery") {
            login_destination = QStringLiteral("quick");
            _start_online();
        }
    });
    _wire_rooms();
    _wire_voice();
    _wire_connection();
    return road;
}

QuickMatchRoad *MainController::online_road() {
    _make_road();
    if (!road->signed_in()) road->sign_in(server_url);
    return road;
}

// ---------------------------------------------------------------------------------------------------------
// Match intro, the match and its end

// The room service's view of the held room, after every change: the match-recovery hint is kept first, then
// the pages follow the room.
void MainController::_online_room(const QVariantMap &view) {
    const bool started = view.value(QStringLiteral("started")).toBool();
    _keep_match_hint(view);
    const bool was_playing = playing;
    // Nothing is built in the background: the return to the foreground handles a room that ended meanwhile.
    if (application_paused && playing && (view.isEmpty() || !started)) {
        foreground_room_ended = true;
        return;
    }
    if (view.isEmpty()) {
        _online_room_gone(was_playing);
        return;
    }
    _follow_online_room(view);
}

// The match-recovery hint: written while a started queue match without a cup runs, cleared once the room is gone
// (a match still being played, or one a cold recovery was after, goes to the forfeit notice first).
void MainController::_keep_match_hint(const QVariantMap &view) {
    if (view.isEmpty()) {
        // A match played to its end is recorded before the room goes: it is no unresolved match.
        if (playing && sim && sim->finished) record_completed_match();
        if (playing || login_destination == u"match-recovery") remember_unresolved_match();
        save_match_hint({});
    } else if (view.value(QStringLiteral("started")).toBool() && matchmaking_view(view) &&
               view.value(QStringLiteral("cup")).toMap().isEmpty()) {
        save_match_hint({{QStringLiteral("actor"), road ? road->actor() : QString()},
                         {QStringLiteral("url"), server_url},
                         {QStringLiteral("room"), view.value(QStringLiteral("id"))},
                         {QStringLiteral("epoch"), view.value(QStringLiteral("epoch"))},
                         {QStringLiteral("result_id"), view.value(QStringLiteral("result_id")).toString()}});
    }
}

// The held room is gone: the match stops, and the page the player was on stays unless it belonged to the room.
void MainController::_online_room_gone(bool was_playing) {
    online_view.clear();
    stop_game();
    if (exiting) return;
    static const QStringList KEPT{QStringLiteral("menu"),           QStringLiteral("settings"),
                                  QStringLiteral("market"),         QStringLiteral("market-activity"),
                                  QStringLiteral("profile"),        QStringLiteral("access"),
                                  QStringLiteral("server-results"), QStringLiteral("touch-settings"),
                                  QStringLiteral("connection"),     QStringLiteral("match-result"),
                                  QStringLiteral("quick-match"),    QStringLiteral("ranked"),
                                  QStringLiteral("friends"),        QStringLiteral("play-selection"),
                                  QStringLiteral("party"),          QStringLiteral("cup"),
                                  QStringLiteral("player-card"),    QStringLiteral("nickname")};
    if (result_pending && !last_result.isEmpty()) {
        result_page();
    } else if (was_playing) {
        menu();
    } else if (road_closing) {
        // The controller that closed the road shows the next page itself.
    } else if (router.screen() == Screen::MATCH_INTRO && login_destination == u"cup") {
        cup_page();
    } else if (!KEPT.contains(screen_name(router.screen()))) {
        _show_room_origin_page();
    }
}

// The page a room that ended leaves the player on: the queue it came from, or the rooms.
void MainController::_show_room_origin_page() {
    if (login_destination == u"ranked") {
        ranked_page();
    } else if (login_destination == u"quick") {
        quick_match_page();
    } else {
        rooms_page();
    }
}

// A queue's room that is still held: its match starts, stops on a reset, or its intro follows the room.
void MainController::_follow_online_room(const QVariantMap &view) {
    if (!matchmaking_view(view)) return;
    const bool started = view.value(QStringLiteral("started")).toBool();
    online_view = view;
    if (playing) {
        if (!started) {
            // The room took its match back (a reset): the match stops and the room waits again.
            stop_game();
            match_intro_page();
        }
        return;
    }
    if (started) {
        _start_online();
    } else if (router.screen() == Screen::MATCH_INTRO) {
        match_intro_page();
    }
}

// The room's members during a match, from any room (queue or private) of the server, before the pages follow
// the view: the stadium takes their names, skins and flair, and the match's roster keeps each member's newest
// entry (the result page and the goal clips name players by it, those who left included).
void MainController::_match_roster(const QVariantMap &view) {
    if (!playing || offline || !stadium || view.isEmpty()) return;
    // Nothing is drawn in the background: a room that stopped its match meanwhile is handled on the return.
    if (application_paused && !view.value(QStringLiteral("started")).toBool()) return;
    const QVariantMap members = view.value(QStringLiteral("members")).toMap();
    stadium->set_roster_names(members);
    for (auto it = members.cbegin(); it != members.cend(); ++it) match_roster.insert(it.key(), it.value());
}

// The server admitted this device to a room: a queue's room opens its match intro until its match starts.
void MainController::_online_admitted() {
    if (playing || login_destination == u"match-recovery" || !road) return;
    const QVariantMap view = road->lobby.view;
    if (!matchmaking_view(view)) return;
    login_destination = view.value(QStringLiteral("cup")).toMap().isEmpty() ? QStringLiteral("quick") : QStringLiteral("cup");
    online_view = view;
    if (!view.value(QStringLiteral("started")).toBool()) match_intro_page();
}

bool MainController::_room_held() const { return road && (!road->lobby.view.isEmpty() || road->lobby.resuming); }

void MainController::_leave_online_room() {
    if (road && _room_held()) road->lobby.leave();
}

void MainController::match_intro_page() {
    // A cup match opens with its 12-second ceremony in place of the lineup; room updates never restart it.
    const QVariantMap cup = online_view.value(QStringLiteral("cup")).toMap();
    if (cup.value(QStringLiteral("ceremony_ms")).toLongLong() == CUP_CEREMONY_MS) {
        const QString room = online_view.value(QStringLiteral("id")).toString();
        if (auto *running = dynamic_cast<CupCeremony *>(router.page());
            running && router.screen() == Screen::MATCH_INTRO && running->room_id == room) {
            return;
        }
        auto *ceremony = new CupCeremony(market);
        ceremony->setObjectName(QStringLiteral("CupCeremony"));
        ceremony->music_backend = audio_backend;
        router.show(Screen::MATCH_INTRO, ceremony, nullptr, [this] { _leave_online_room(); });
        if (music) music->set_match_active(true);
        ceremony->configure(online_view, prefs.music);
        // The show advances on the frame clock until its end; its last frame stays until the match starts.
        auto *frames = new QTimer(ceremony);
        frames->setInterval(ROAD_FRAME_MS);
        connect(frames, &QTimer::timeout, ceremony, [ceremony, frames] {
            if (!ceremony->update_frame()) frames->stop();
        });
        frames->start();
        Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match_intro"),
                   {{QStringLiteral("actual_roster"), online_view.value(QStringLiteral("members")).toMap().size()},
                    {QStringLiteral("waiting_for_authority"), true}});
        return;
    }
    PageKit::Frame frame = router.show_frame(Screen::MATCH_INTRO, QStringLiteral("MAÇ KADROSU"),
                                             QStringLiteral("Sahaya çıkılıyor…"), [this] { _leave_online_room(); });
    const QVariantMap members = online_view.value(QStringLiteral("members")).toMap();
    new MatchIntroPage(frame, market, members, road ? road->actor() : QString());
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match_intro"),
               {{QStringLiteral("actual_roster"), members.size()}, {QStringLiteral("waiting_for_authority"), true}});
}

void MainController::_start_online() {
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: start"),
               {{QStringLiteral("screen"), screen_name(router.screen())},
                {QStringLiteral("playing"), playing},
                {QStringLiteral("started"), online_view.value(QStringLiteral("started")).toBool()}});
    if (!road || playing || !online_view.value(QStringLiteral("started")).toBool()) return;
    const QString actor = road->actor();
    auto match = std::make_unique<OnlineMatchDriver>(&road->transport, actor, online_view);
    DedicatedAuthority &authority = match->authority();
    connect(&authority, &DedicatedAuthority::retry_requested, &road->connection, &DedicatedConnection::retry);
    // Snapshots stopped while the socket looks up: the socket is failed so the connection brings it back.
    connect(&authority, &DedicatedAuthority::stalled, this, [this](const QString &reason) {
        if (road && reason == u"SNAPSHOT_TIMEOUT" && road->connection.state == DedicatedConnection::READY) {
            road->transport._fail(reason);
        }
    });
    open_game(std::move(match), actor);
    _voice_match(sim);
    match_queue = true;
    match_roster = online_view.value(QStringLiteral("members")).toMap();
    if (stadium) stadium->set_roster_names(match_roster);
    // The room's view says what kind of queue's match this is: its record and result page tell ranked and cup.
    match_ranked = online_view.value(QStringLiteral("ranked")).toBool();
    match_cup = !online_view.value(QStringLiteral("cup")).toMap().isEmpty();
    match_server_id = online_view.value(QStringLiteral("result_id")).toString();
    if (const PlayerState *own = sim ? sim->players.find(actor) : nullptr) {
        const QByteArray key = QStringLiteral("%1:%2:%3")
                                   .arg(online_view.value(QStringLiteral("id")).toString())
                                   .arg(online_view.value(QStringLiteral("epoch")).toLongLong())
                                   .arg(actor)
                                   .toUtf8();
        match_record = {{QStringLiteral("id"),
                         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex())},
                        {QStringLiteral("at"), QDateTime::currentSecsSinceEpoch()},
                        {QStringLiteral("source"), QStringLiteral("server")},
                        {QStringLiteral("size"), online_view.value(QStringLiteral("size"), 1).toLongLong()},
                        {QStringLiteral("team"), own->team}};
    }
}

// ---------------------------------------------------------------------------------------------------------
// The server match's earnings on the result page

void MainController::update_result_coins() {
    if (router.screen() != Screen::MATCH_RESULT || !result_view || !result_view->coin_line()) return;
    QLabel *line = result_view->coin_line();
    line->setText(QStringLiteral("Ödül kaydı bekleniyor…"));
    const QString match = last_result.value(QStringLiteral("server_match")).toString();
    if (!wallet) return;
    for (const QVariant &entry : wallet->state.value(QStringLiteral("rewards")).toList()) {
        const QVariantMap reward = entry.toMap();
        if (match.isEmpty() || reward.value(QStringLiteral("match")).toString() != match) continue;
        const qint64 coins = reward.value(QStringLiteral("coins")).toLongLong();
        line->setText(coins > 0 ? QStringLiteral("+%1").arg(coins) : QStringLiteral("Bu maçtan ödül kazanılmadı."));
        return;
    }
    if (!wallet->state.isEmpty() && !wallet->busy) line->setText(QStringLiteral("Ödül yok / kayıt bekleniyor · YENİLE"));
}

void MainController::refresh_result_friends() {
    if (router.screen() != Screen::MATCH_RESULT || !result_view) return;
    result_view->render_friends(road ? road->lobby.social_view : QVariantMap(), road ? road->actor() : QString(),
                                road && road->lobby.available());
}

void MainController::update_result_experience() {
    if (!result_view) return;
    result_view->set_experience(current_profile().value(QStringLiteral("experience")).toMap());
}

void MainController::refresh_result_experience(const QString &match_id, int attempt) {
    static constexpr int WAITS_MS[] = {900, 1500, 2500};
    if (attempt >= int(std::size(WAITS_MS))) return;
    QTimer::singleShot(WAITS_MS[attempt], this, [this, match_id, attempt] {
        if (last_result.value(QStringLiteral("server_match")).toString() != match_id) return;
        if (router.screen() != Screen::MENU && !(router.screen() == Screen::MATCH_RESULT && result_view)) return;
        const QVariantMap account = current_profile();
        const QVariantMap experience = account.value(QStringLiteral("experience")).toMap();
        if (experience.value(QStringLiteral("match")).toString() == match_id) return;
        if (attempt == 0 && !account.isEmpty() && experience.isEmpty()) return;
        ServerProfile *client = server_profile();
        if (!client->busy && road) client->fetch(server_url, road->account_identity());
        refresh_result_experience(match_id, attempt + 1);
    });
}

}  // namespace kovrat
