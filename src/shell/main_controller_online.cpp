#include "core/base/log.h"
#include "pages/match_intro_page.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/match_parts.h"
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
    connect(&road->queue, &QuickMatchClient::changed, this, &MainController::_queue_changed);
    connect(&road->queue, &QuickMatchClient::failed, this, [this](const QString &text) { message(server_text(text)); });
    connect(road, &QuickMatchRoad::failed, this, &MainController::_road_failed);
    connect(road, &QuickMatchRoad::admitted, this, [this] { _queue_changed(); });
    _wire_competition();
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
    return road;
}

QuickMatchRoad *MainController::online_road() {
    _make_road();
    if (!road->signed_in()) road->sign_in(server_url);
    return road;
}

// ---------------------------------------------------------------------------------------------------------
// Quick match page and offer card

void MainController::quick_match_page() {
    QuickMatchRoad *online = online_road();
    PageKit::Frame frame = router.show_frame(Screen::QUICK_MATCH, QStringLiteral("EŞLEŞME LOBİSİ"),
                                             QStringLiteral("DERECESİZ"), [this] { menu(); });
    auto *sizes = PageKit::row(frame.page);
    for (int size : {1, 2, 3}) {
        QPushButton *card = kit.button(sizes, QStringLiteral("%1v%1").arg(size), [this, size] {
            // The choice is kept for the next visit; a save that fails says so and keeps the old size.
            const bool saved = settings_file.update([size](ConfigDocument &cfg) {
                cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("quick_team_size"), qint64(size));
            });
            if (!saved) {
                _queue_changed();
                message(QString::fromUtf8(SETTINGS_NOT_SAVED));
                return;
            }
            prefs.quick_team_size = size;
            team_size = size;
            _queue_changed();
        });
        card->setObjectName(QStringLiteral("QueueMode%1").arg(size));
        card->setCheckable(true);
    }
    quick_search_button = kit.button(frame.footer, QStringLiteral("MAÇ BUL  ›"), [this] {
        if (road && !road->queue.available()) {
            road->close();
            online_road();
            return;
        }
        quick_search(int(team_size));
    });
    quick_search_button->setObjectName(QStringLiteral("QueueSearch"));
    PageKit::primary_action(quick_search_button);
    quick_cancel_button = kit.button(frame.footer, QStringLiteral("Aramayı iptal et"), [this] { quick_cancel(); });
    quick_cancel_button->setObjectName(QStringLiteral("QueueCancel"));
    if (team_size < 1 || team_size > 3) team_size = 1;
    if (online->queue.active()) team_size = std::clamp<qint64>(online->queue.state().value("size").toLongLong(), 1, 3);
    _queue_changed();
}

bool MainController::quick_search(int size) {
    QuickMatchRoad *online = online_road();
    if (!online->queue.available()) {
        message(QStringLiteral("Maç arama bağlantısı henüz hazır değil."));
        return false;
    }
    // A party searches together: its leader starts the search from the party page.
    if (parties && parties->grouped()) {
        party_page();
        return false;
    }
    return online->queue.join(size, prefs.nickname, prefs.disk_skin);
}

void MainController::quick_cancel() {
    if (road) current_queue().cancel();
}

void MainController::quick_accept() {
    if (road) current_queue().accept();
}

void MainController::_queue_changed() {
    _refresh_offer();
    if (router.screen() != Screen::QUICK_MATCH || !road) return;
    const QuickMatchClient &queue = road->queue;
    if (QLabel *status = router.status()) status->setText(queue.available() || queue.active() ? queue.description()
                                                                    : QStringLiteral("Bağlantı kurulunca maç arayabilirsin."));
    const bool busy = queue.active() || queue.awaiting_room();
    if (QWidget *root = router.page()) {
        for (int size : {1, 2, 3}) {
            if (auto *card = root->findChild<QPushButton *>(QStringLiteral("QueueMode%1").arg(size))) {
                card->setChecked(size == team_size);
                card->setEnabled(!busy);
            }
        }
    }
    if (quick_search_button) {
        quick_search_button->setText(queue.available() ? QStringLiteral("MAÇ BUL  ›") : QStringLiteral("YENİDEN BAĞLAN  ›"));
        quick_search_button->setEnabled(!busy && queue.cooldown_ms() == 0);
    }
    if (quick_cancel_button) {
        quick_cancel_button->setVisible(queue.active());
        quick_cancel_button->setEnabled(!queue.requesting());
    }
}

// The match-found card lies over whatever page is shown (never over the match, its intro or its result) while
// the queue holds an offer.
void MainController::_refresh_offer() {
    const Screen shown = router.screen();
    // A decline in flight takes the card away at once, whichever queue it belongs to.
    const bool show = road && current_queue().phase() == u"offer" && !current_queue().cancelling() && !playing && shown != Screen::MATCH_INTRO &&
                      shown != Screen::MATCH_RESULT && shown != Screen::GAME;
    if (!show) {
        if (offer_card) offer_card->deleteLater();
        offer_card.clear();
        return;
    }
    const QuickMatchClient &queue = current_queue();
    if (!offer_card) {
        auto *card = new QWidget(this);
        card->setObjectName(QStringLiteral("MatchFoundCard"));
        card->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(card);
        auto *title = new QLabel(QStringLiteral("MAÇ BULUNDU"), card);
        title->setObjectName(QStringLiteral("MatchFoundTitle"));
        column->addWidget(title);
        auto *detail = new QLabel(card);
        detail->setObjectName(QStringLiteral("MatchFoundDetail"));
        column->addWidget(detail);
        auto *buttons = new QHBoxLayout;
        column->addLayout(buttons);
        offer_accept = kit.button(buttons, QStringLiteral("KABUL ET"), [this] { quick_accept(); });
        offer_accept->setObjectName(QStringLiteral("MatchFoundAccept"));
        QPushButton *decline = kit.button(buttons, QStringLiteral("REDDET"), [this] { quick_cancel(); });
        decline->setObjectName(QStringLiteral("MatchFoundDecline"));
        card->setGeometry(rect().adjusted(width() / 4, height() / 4, -width() / 4, -height() / 4));
        card->show();
        card->raise();
        offer_card = card;
        parts->play_cue(QStringLiteral("found"));
    }
    const bool accepted = queue.state().value("accepted").toBool();
    if (auto *detail = offer_card->findChild<QLabel *>(QStringLiteral("MatchFoundDetail"))) {
        detail->setText(QStringLiteral("%1 / %2 OYUNCU HAZIR\nKalan süre  %3 sn\n%4")
                            .arg(queue.state().value("accepted_count").toLongLong())
                            .arg(queue.state().value("total").toLongLong())
                            .arg((queue.remaining_ms() + 999) / 1000)
                            .arg(accepted ? QStringLiteral("Kabul ettin. Diğer oyuncular bekleniyor.") : QString()));
    }
    if (offer_accept) {
        offer_accept->setText(accepted ? QStringLiteral("KABUL EDİLDİ") : QStringLiteral("KABUL ET"));
        offer_accept->setEnabled(!queue.requesting() && !accepted && queue.remaining_ms() > 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Match intro, the match and its end

// The room service's view of the held room, after every change. The match-recovery hint is kept first: written
// while a started queue match without a cup runs, cleared once the room is gone (a match still being played, or
// one a cold recovery was after, goes to the forfeit notice first). Then the pages follow the room.
void MainController::_online_room(const QVariantMap &view) {
    const bool started = view.value(QStringLiteral("started")).toBool();
    if (view.isEmpty()) {
        // A match played to its end is recorded before the room goes: it is no unresolved match.
        if (playing && sim && sim->finished) record_completed_match();
        if (playing || login_destination == u"match-recovery") remember_unresolved_match();
        save_match_hint({});
    } else if (started && matchmaking_view(view) && view.value(QStringLiteral("cup")).toMap().isEmpty()) {
        save_match_hint({{QStringLiteral("actor"), road ? road->actor() : QString()},
                         {QStringLiteral("url"), server_url},
                         {QStringLiteral("room"), view.value(QStringLiteral("id"))},
                         {QStringLiteral("epoch"), view.value(QStringLiteral("epoch"))},
                         {QStringLiteral("result_id"), view.value(QStringLiteral("result_id")).toString()}});
    }
    const bool was_playing = playing;
    // Nothing is built in the background: the return to the foreground handles a room that ended meanwhile.
    if (application_paused && playing && (view.isEmpty() || !started)) {
        foreground_room_ended = true;
        return;
    }
    if (view.isEmpty()) {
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
            if (login_destination == u"ranked") {
                ranked_page();
            } else if (login_destination == u"quick") {
                quick_match_page();
            } else {
                rooms_page();
            }
        }
        return;
    }
    if (!matchmaking_view(view)) return;
    online_view = view;
    if (playing) {
        const QVariantMap members = view.value(QStringLiteral("members")).toMap();
        for (auto it = members.cbegin(); it != members.cend(); ++it) match_roster.insert(it.key(), it.value());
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
    _refresh_offer();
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
