#include "core/base/config_document.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/game_notice.h"
#include "online/server/dedicated_connection.h"
#include "pages/server_result_card.h"
#include "platform/phone_os.h"
#include "services/internet_guard.h"
#include "services/match_return_notice.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/quick_match_road.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

// Sections:
//   1. the match-recovery hint and the forfeit notice
//   2. the cold resume after a restart
//   3. the trip of a running online match to the background and back

namespace kovrat {

namespace {

constexpr qsizetype SERVER_TEXT_LIMIT = 160;
constexpr int LOSS_POPUP_LAYER = 109;

qint64 clock_or(qint64 now_ms) { return now_ms >= 0 ? now_ms : MonotonicClock::msec(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The match-recovery hint and the forfeit notice

void MainController::save_match_hint(const QVariantMap &target) {
    if (target == pending_match_hint) return;
    // A failed save is silent and leaves the held hint as it was, so the next view update tries again.
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QStringLiteral("match_recovery"), QStringLiteral("target"), target);
    });
    if (saved) pending_match_hint = target;
}

void MainController::remember_unresolved_match() {
    if (pending_match_hint.isEmpty()) return;
    forfeit_notice()->remember(pending_match_hint);
}

MatchReturnNotice *MainController::forfeit_notice() {
    if (!return_notice) {
        return_notice = new MatchReturnNotice(this);
        return_notice->path = settings_file.path();
        connect(return_notice, &MatchReturnNotice::ready_to_show, this, &MainController::show_forfeit_notice);
    }
    return return_notice;
}

// The forfeit notice dates a match as the online history does.
QString MainController::match_date(qint64 timestamp) { return ServerResultCard::match_date(timestamp); }

void MainController::show_forfeit_notice() {
    if (router.screen() != Screen::MENU || application_paused || !return_notice || return_notice->result.isEmpty()) return;
    const QVariantMap result = return_notice->result;
    QStringList opponents = result.value(QStringLiteral("opponents")).toStringList();
    if (opponents.isEmpty()) opponents.append(QStringLiteral("Rakibin"));
    if (!loss_popup) {
        loss_popup = new GameNotice(this);
        loss_popup->setObjectName(QStringLiteral("ForfeitNotice"));
        loss_popup->set_layer(LOSS_POPUP_LAYER);
        connect(loss_popup, &GameNotice::action_requested, this, &MainController::_acknowledge_forfeit);
    }
    // The opponents' names are other players' text: the notice's body is plain text.
    loss_popup->body->setTextFormat(Qt::PlainText);
    loss_popup->present(QStringLiteral("HÜKMEN MAĞLUBİYET"),
                        QStringLiteral("30 saniye içinde maça dönmediğin için son maçını hükmen kaybettin.\n\nRakip: %1\n%2")
                            .arg(opponents.join(QStringLiteral(", ")),
                                 match_date(result.value(QStringLiteral("ended")).toLongLong())),
                        QStringLiteral("TAMAM"), false);
}

void MainController::_acknowledge_forfeit() {
    if (return_notice) return_notice->acknowledge();
    if (loss_popup) loss_popup->hide();
    QTimer::singleShot(0, this, &MainController::show_level_reward);
}

QString MainController::server_text(const QString &text) {
    QString clean;
    clean.reserve(std::min(text.size(), SERVER_TEXT_LIMIT));
    for (const QChar c : text) {
        if (clean.size() >= SERVER_TEXT_LIMIT) break;
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Other_Format || kind == QChar::Other_Surrogate ||
            kind == QChar::Other_NotAssigned || kind == QChar::Other_PrivateUse) {
            // A line break is kept as a space; everything else of the kind is dropped.
            if (c == u'\n' || c == u'\t' || c == u'\r') clean.append(u' ');
            continue;
        }
        clean.append(c);
    }
    return clean.trimmed();
}

// ---------------------------------------------------------------------------------------------------------
// Cold resume after a restart

void MainController::restore_startup_session() {
    if (!PhoneOs::android() || router.screen() != Screen::MENU || exiting) return;
    if (road && (road->reconnecting() || road->identity_busy())) return;
    if (internet && internet->enabled() && !internet->online()) return;
    ConfigDocument cfg;
    settings_file.load(cfg);
    pending_match_hint = DedicatedConnection::match_hint(cfg);
    QuickMatchRoad *online = _make_road();
    if (pending_match_hint.isEmpty() || connection_mode != u"server" ||
        pending_match_hint.value(QStringLiteral("url")).toString() != server_url || !online->configuration_ready()) {
        restore_home_profile();
        return;
    }
    if (!online->lobby.view.isEmpty() || !select_provider()) return;
    login_destination = QStringLiteral("match-recovery");
    router.show_frame(Screen::CONNECTION, QStringLiteral("MAÇA DÖNÜLÜYOR"),
                      QStringLiteral("Önceki maçın durumu kontrol ediliyor…"), [this] { cancel_cold_match_recovery(); });
    forfeit_notice()->bind(online->account_identity(), server_url);
    Log::event(QStringLiteral("match_recovery"), {{QStringLiteral("cold"), true}});
    if (!online->resume_after_restart(server_url, pending_match_hint) && login_destination == u"match-recovery" &&
        !online->reconnecting()) {
        cancel_cold_match_recovery();
    }
}

void MainController::cancel_cold_match_recovery() {
    remember_unresolved_match();
    save_match_hint({});
    login_destination = QStringLiteral("rooms");
    _close_road();
    menu();
}

// The room the close drops leads nowhere on its own: the caller shows the next page.
void MainController::_close_road() {
    if (!road) return;
    road_closing = true;
    road->close();
    road_closing = false;
}

void MainController::_road_failed(const QString &text) {
    if (login_destination == u"match-recovery") {
        cancel_cold_match_recovery();
        return;
    }
    if (router.screen() == Screen::QUICK_MATCH) message(server_text(text));
    QTimer::singleShot(0, this, &MainController::finish_failed_match_recovery);
}

// ---------------------------------------------------------------------------------------------------------
// Background and foreground

// The phone sent the app away during an online match: the socket is closed at once, and the connection's own
// recovery takes the match up again when the app comes back.
void MainController::background_match() {
    if (!playing || offline || backgrounded_ms >= 0) return;
    backgrounded_ms = MonotonicClock::msec();
    if (hud) hud->clear_input();
    Log::event(QStringLiteral("match_background"), {});
    if (road && road->transport.socket) road->transport._fail(QStringLiteral("APP_BACKGROUND"));
}

void MainController::queue_foreground_recovery(qint64 now_ms) {
    if (foreground_recovery_pending || application_paused) return;
    foreground_recovery_pending = true;
    QTimer::singleShot(0, this, [this, now_ms] { complete_foreground_recovery(now_ms); });
}

void MainController::complete_foreground_recovery(qint64 now_ms) {
    // One frame first, so that the platform's own resume work (and the connection's) has run.
    const auto finish = [this, now_ms] {
        foreground_recovery_pending = false;
        if (application_paused || exiting) return;
        // A level-up that came while the app was away shows once the home page is back in front.
        QTimer::singleShot(0, this, &MainController::show_level_reward);
        if (foreground_room_ended) {
            remember_unresolved_match();
            stop_game();
            if (result_pending && !last_result.isEmpty()) {
                result_page();
            } else {
                login_destination = QStringLiteral("rooms");
                _close_road();
                menu();
            }
            return;
        }
        resume_background_match(now_ms);
        finish_failed_match_recovery();
        if (!playing && router.screen() == Screen::GAME) {
            if (result_pending && !last_result.isEmpty()) {
                result_page();
            } else {
                menu();
            }
        }
    };
    if (loop) {
        loop->call_after_frames(this, 1, finish);
    } else {
        finish();
    }
}

void MainController::resume_background_match(qint64 now_ms) {
    if (backgrounded_ms < 0) return;
    const qint64 elapsed = std::max<qint64>(0, clock_or(now_ms) - backgrounded_ms);
    backgrounded_ms = -1;
    if (!playing) {
        if (router.screen() == Screen::GAME) {
            if (result_pending && !last_result.isEmpty()) {
                result_page();
            } else {
                menu();
            }
        }
        return;
    }
    if (offline) return;
    Log::event(QStringLiteral("match_foreground"), {{QStringLiteral("away_ms"), elapsed}});
    // Below the limit the connection brings the match back by itself.
    if (elapsed >= BACKGROUND_LIMIT_MS) _abandon_online_match();
}

void MainController::finish_failed_match_recovery() {
    if (application_paused || exiting || offline || !road || road->connection.state != DedicatedConnection::FAILED) return;
    if (!playing && road->lobby.view.isEmpty()) return;
    _abandon_online_match();
}

// The match is given up on this device: the hint goes to the forfeit notice, which tells the player later
// how the server recorded it.
void MainController::_abandon_online_match() {
    Log::event(QStringLiteral("match_abandoned"), {});
    remember_unresolved_match();
    save_match_hint({});
    stop_game();
    // The room the close drops leads nowhere on its own: the page is chosen here.
    login_destination = QStringLiteral("rooms");
    _close_road();
    if (result_pending && !last_result.isEmpty()) {
        result_page();
    } else {
        menu();
    }
}

}  // namespace kovrat
