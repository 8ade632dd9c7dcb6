#include "core/base/log.h"
#include "pages/match_intro_page.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/match_parts.h"
#include "shell/online_match_driver.h"
#include "services/party_client.h"
#include "shell/quick_match_road.h"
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

QuickMatchRoad *MainController::online_road() {
    if (!road) {
        road = new QuickMatchRoad(market, catalog, this);
        road->key_file = device_key_file;
        auto *frames = new QTimer(road);
        frames->setInterval(ROAD_FRAME_MS);
        connect(frames, &QTimer::timeout, road, [this] { road->update(); });
        frames->start();
        connect(&road->queue, &QuickMatchClient::changed, this, &MainController::_queue_changed);
        connect(&road->queue, &QuickMatchClient::failed, this, [this](const QString &text) { message(text); });
        connect(road, &QuickMatchRoad::failed, this, [this](const QString &text) {
            if (router.screen() == Screen::QUICK_MATCH) message(text);
        });
        connect(road, &QuickMatchRoad::admitted, this, [this] { _queue_changed(); });
        _wire_competition();
        connect(&road->lobby, &ILobbyService::room_changed, this, &MainController::_online_room);
        connect(&road->lobby, &ILobbyService::departed, this, &MainController::_online_room_ended);
        _wire_rooms();
        _wire_voice();
    }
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

void MainController::_online_room(const QVariantMap &view) {
    if (!matchmaking_view(view)) return;
    online_view = view;
    if (view.value(QStringLiteral("started")).toBool()) {
        if (!playing) _start_online();
        return;
    }
    if (!playing) match_intro_page();
}

void MainController::match_intro_page() {
    _refresh_offer();
    PageKit::Frame frame = router.show_frame(Screen::MATCH_INTRO, QStringLiteral("MAÇ KADROSU"),
                                             QStringLiteral("Sahaya çıkılıyor…"), [this] {
                                                 if (road) road->lobby.leave();
                                             });
    const QVariantMap members = online_view.value(QStringLiteral("members")).toMap();
    new MatchIntroPage(frame, market, members, road ? road->actor() : QString());
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match_intro"),
               {{QStringLiteral("actual_roster"), members.size()}, {QStringLiteral("waiting_for_authority"), true}});
}

void MainController::_start_online() {
    if (!road) return;
    const QString actor = road->actor();
    auto match = std::make_unique<OnlineMatchDriver>(&road->transport, actor, online_view);
    open_game(std::move(match), actor);
    _voice_match(sim);
    match_queue = true;
    // The room's view says what kind of queue's match this is: its record and result page tell ranked and cup.
    match_ranked = online_view.value(QStringLiteral("ranked")).toBool();
    match_cup = !online_view.value(QStringLiteral("cup")).toMap().isEmpty();
    match_server_id = online_view.value(QStringLiteral("result_id")).toString();
    if (const PlayerState *own = sim ? sim->players.find(actor) : nullptr) {
        const QByteArray key = QStringLiteral("server:%1:%2")
                                   .arg(online_view.value(QStringLiteral("id")).toString())
                                   .arg(online_view.value(QStringLiteral("epoch")).toLongLong())
                                   .toUtf8();
        match_record = {{QStringLiteral("id"),
                         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex())},
                        {QStringLiteral("at"), QDateTime::currentSecsSinceEpoch()},
                        {QStringLiteral("source"), QStringLiteral("server")},
                        {QStringLiteral("size"), online_view.value(QStringLiteral("size")).toLongLong()},
                        {QStringLiteral("team"), own->team}};
    }
}

// The server closed the queue's room (its match ended, or the player left): the match stops and its result
// opens when it was played to the end, else the quick match page.
void MainController::_online_room_ended() {
    online_view.clear();
    if (playing) {
        if (sim && sim->finished) record_completed_match();
        stop_game();
    }
    if (result_pending && !last_result.isEmpty()) {
        result_page();
    } else if (router.screen() == Screen::MATCH_INTRO || router.screen() == Screen::GAME) {
        // Back to the lobby the match came from.
        if (login_destination == u"cup") {
            cup_page();
        } else if (login_destination == u"ranked") {
            ranked_page();
        } else {
            quick_match_page();
        }
    }
}

}  // namespace kovrat
