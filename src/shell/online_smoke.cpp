#include "shell/online_smoke.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "menu/match_found.h"
#include "menu/matchmaking_shell.h"
#include "shell/headless_hud.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QPushButton>
#include <QTimer>

namespace kovrat {

OnlineSmoke::OnlineSmoke(MainController &main, QObject *parent) : QObject(parent), controller(main), timer(new QTimer(this)) {
    timer->setInterval(POLL_MS);
    connect(timer, &QTimer::timeout, this, &OnlineSmoke::_poll);
}

void OnlineSmoke::start() {
    started_ms = MonotonicClock::msec();
    Log::event(QStringLiteral("smoke_online"), {{QStringLiteral("server"), controller.server_origin()}});
    // The run checks the queue road itself: a fresh device's account has no username and would stop at the
    // nickname page, which has tests of its own, so the run opens the quick match page directly.
        controller.quick_match_page();
    // Until the connection is up the page says so ("quick-unavailable"); it turns into the lobby once it is.
    if ((controller.screen() != Screen::QUICK_MATCH && controller.screen() != Screen::QUICK_UNAVAILABLE) || !controller.existing_road()) {
        return _fail(QStringLiteral("no_quick_match_page"));
    }
    // A server that cannot be reached ends the run at once rather than at the deadline.
    connect(controller.existing_road(), &QuickMatchRoad::failed, this, [this] {
        if (steps.isEmpty()) _fail(QStringLiteral("admission"));
    });
    timer->start();
}

void OnlineSmoke::_step(const QString &name) {
    steps.append(name);
    Log::event(QStringLiteral("smoke_online"), {{QStringLiteral("step"), name},
                                                {QStringLiteral("ms"), MonotonicClock::msec() - started_ms}});
}

void OnlineSmoke::_fail(const QString &why) {
    if (over) return;
    over = true;
    timer->stop();
    const QString missing = steps.size() < STEPS.size() ? STEPS[steps.size()] : QString();
    Log::event(QStringLiteral("smoke_online"), {{QStringLiteral("failed"), why}, {QStringLiteral("missing"), missing}});
    emit finished(1);
}

void OnlineSmoke::_poll() {
    if (over) return;
    const qint64 now = MonotonicClock::msec();
    if (now - started_ms > DEADLINE_MS) return _fail(QStringLiteral("deadline"));
    QuickMatchRoad *road = controller.existing_road();
    if (!road) return _fail(QStringLiteral("no_road"));
    const QString next = steps.size() < STEPS.size() ? STEPS[steps.size()] : QString();
    const QuickMatchClient &queue = road->queue;
    if (next == u"admitted") {
        if (queue.available()) {
            _step(next);
            if (!controller.quick_search(1)) return _fail(QStringLiteral("search_refused"));
        }
    } else if (next == u"queued") {
        if (queue.phase() == u"searching" || queue.phase() == u"offer") _step(next);
    } else if (next == u"offer") {
        if (queue.phase() == u"offer" && controller.offer_shown()) {
            _step(next);
            controller.matchmaking_shell()->found->accept_button->click();
        }
    } else if (next == u"accepted") {
        if (queue.state().value(QStringLiteral("accepted")).toBool() || queue.awaiting_room() ||
            controller.screen() == Screen::MATCH_INTRO) {
            _step(next);
        }
    } else if (next == u"intro") {
        if (controller.screen() == Screen::MATCH_INTRO || controller.is_playing()) _step(next);
    } else if (next == u"match") {
        if (controller.is_playing() && !controller.is_offline()) {
            _step(next);
            match_ms = now;
        }
    } else if (next == u"played") {
        if (!controller.is_playing()) return _fail(QStringLiteral("match_ended_early"));
        _drive();
        if (now - match_ms >= PLAY_MS) {
            _step(next);
            road->lobby.leave();
        }
    } else if (next == u"left") {
        if (!controller.is_playing() && road->lobby.view.isEmpty()) {
            _step(next);
            over = true;
            timer->stop();
            road->close();
            emit finished(0);
        }
    }
}

// A training bot steers the own disc: its command's direction goes on the stick, in the frame of the facing.
void OnlineSmoke::_drive() {
    auto *hud = qobject_cast<HeadlessHud *>(controller.match_hud());
    const MatchSimulation *sim = controller.simulation();
    if (!hud || !sim || !controller.existing_road()) return;
    const std::optional<InputCommand> command = bot.input(*sim, controller.existing_road()->actor(), ++sequence);
    if (!command) return;
    hud->set_yaw(command->yaw);
    hud->set_move(command->move);
}

}  // namespace kovrat
