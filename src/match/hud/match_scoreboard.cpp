/*
 * Derives the scoreboard's texts from the simulation or a practice drill and copies them into five
 * labels. texts() works in layers: general score, clock and caption first, then a game mode's
 * replacements, then the practice texts over everything. refresh() chooses between that result and
 * the drill texts, keeps the choice in `current` and updates the labels from it. Because later
 * layers overwrite earlier ones, their order must be kept.
 */
#include "match/hud/match_scoreboard.h"

#include "core/base/turkish_case.h"
#include "core/records/practice_record.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "kit/stadium/goal_notice.h"
#include "kit/ui/app_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/widget_look.h"
#include "core/records/match_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace kovrat {

namespace {

// Rounds up, so a countdown reaches zero only when the time is used up: 4.01 gives 5. The small
// subtraction absorbs floating-point noise; 5.0000000002 gives 5 instead of 6.
qint64 ceil_seconds(double seconds) { return static_cast<qint64>(std::ceil(seconds - 1e-9)); }

// Replaces the team score and caption but leaves the clock from texts() in place.
void arena_status(const MatchSimulation &sim, const QString &actor, const QVariantMap &names, ScoreboardTexts &t) {
    t.red = QStringLiteral("ARENA");
    t.blue = QStringLiteral("%1 OYUNCU").arg(sim.active_players().size());
    t.caption = QStringLiteral("HERKES TEK · SON KALAN KAZANIR");
    if (!sim.event_state.empty()) {
        // An actor without an entry in "lives" reads as 0.
        const qint64 lives = sim.event_state.value(QStringLiteral("lives")).toMap().value(actor).toLongLong();
        t.caption += QStringLiteral(" · CAN %1").arg(lives);
    }
    if (sim.finished) {
        const QString winner = sim.event_state.value(QStringLiteral("winner")).toString();
        // Once finished, the result replaces the whole caption, including the lives added above.
        // An empty winner id means a draw.
        t.caption = winner.isEmpty()
                        ? QStringLiteral("BERABERLİK")
                        : QStringLiteral("KAZANAN: ") +
                              GoalNotice::clean_name(names.value(winner, QStringLiteral("Oyuncu")).toString());
    }
    // Any scorer text already set remains in the record; only its row is hidden.
    t.scorer_visible = false;
}

// Takes over the caption and uses the scorer row for the countdown. The caller makes sure that
// event_state is not empty.
void penalty_status(const MatchSimulation &sim, ScoreboardTexts &t) {
    const EventState &state = sim.event_state;
    // Counts from zero and even turns are red, so turn 3 shows as shot 4 for blue.
    const qint64 turn = state.value(QStringLiteral("turn")).toLongLong();
    t.caption = QStringLiteral("PENALTI · ATIŞ %1 · %2")
                    .arg(turn + 1)
                    .arg(turn % 2 == 0 ? QStringLiteral("KIRMIZI") : QStringLiteral("MAVİ"));
    // Stoppage ticks are taken out, so the countdown stands still while play is stopped.
    const qint64 now = sim.tick - sim.stoppage_ticks;
    const qint64 until = state.value(QStringLiteral("until")).toLongLong();
    if (EventRules::preparing(sim)) {
        // `until` is the end of the shot itself. Preparation ends PENALTY_SHOT_TICKS earlier, so
        // that span is subtracted before ticks are turned into seconds with DT.
        const qint64 left = ceil_seconds(static_cast<double>(until - GameConfig::PENALTY_SHOT_TICKS - now) * GameConfig::DT);
        t.scorer = QStringLiteral("HAZIRLIK · %1 sn").arg(left);
    } else {
        // value() gives an invalid variant past the end of the list, so absent attempts show as 0.
        // The remaining time is held at 0 once `until` has passed.
        const QVariantList attempts = state.value(QStringLiteral("attempts")).toList();
        const qint64 left = std::max<qint64>(0, ceil_seconds(static_cast<double>(until - now) * GameConfig::DT));
        t.scorer = QStringLiteral("ATILAN %1 / %2 · %3 sn")
                       .arg(attempts.value(0).toLongLong())
                       .arg(attempts.value(1).toLongLong())
                       .arg(left);
    }
    t.scorer_visible = true;
}

void dodgeball_status(const MatchSimulation &sim, const QString &actor, ScoreboardTexts &t) {
    std::array<qint64, 2> active{0, 0};
    for (const QString &id : sim.active_players()) {
        const PlayerState *player = sim.players.find(id);
        // The team number is used as an array index, so ids without a player and teams other than
        // 0 and 1 must be filtered out first.
        if (player != nullptr && (player->team == 0 || player->team == 1)) ++active[static_cast<size_t>(player->team)];
    }
    const qint64 round = sim.event_state.value(QStringLiteral("round"), 1).toLongLong();
    t.caption = QStringLiteral("DODGEBALL · RAUND %1 · SAHADA %2 / %3").arg(round).arg(active[0]).arg(active[1]);
    // Someone who is no longer active sees the spectator mark, even if they belong to a team.
    if (!EventRules::active(sim, actor)) t.caption += QStringLiteral(" · İZLEYİCİ");
    t.scorer_visible = false;
}

}  // namespace

MatchScoreboard::MatchScoreboard(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("MatchScoreboard"));
    // Touches on the plate go through to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    BoxStyle plate = AppStyle::box(QColor(0x07, 0x1b, 0x29, 0xe8), QColor(0x36, 0x55, 0x65));
    plate.content_margins = QMargins(6, 2, 6, 2);  // the 340 px plate holds the whole score row
    WidgetLook::set_panel(this, plate);
    auto *rows = new QVBoxLayout(this);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget(this);
    auto *top = new QHBoxLayout(row);
    top->setSpacing(8);
    top->setContentsMargins(0, 0, 0, 0);
    const auto centred = [](QLabel *label) {
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    red = centred(RoomScreen::text(QStringLiteral("KIRMIZI  0"), row, 24, QColor(0xff, 0x86, 0x8e)));
    clock = centred(RoomScreen::text(QStringLiteral("03:00"), row, 26, AppStyle::GOLD));
    blue = centred(RoomScreen::text(QStringLiteral("0  MAVİ"), row, 24, QColor(0x8a, 0xcf, 0xff)));
    rows->addWidget(row);
    caption = centred(RoomScreen::text(arena_label, this, 13, QColor(0xad, 0xc4, 0xcf)));
    scorer = centred(RoomScreen::text(QString(), this, 17, AppStyle::GOLD));
    // Stays hidden until refresh() gets texts with scorer_visible set.
    scorer->hide();
}

// Reads only its arguments and touches no label, so it can be called without a scoreboard
// instance.
ScoreboardTexts MatchScoreboard::texts(const MatchSimulation &sim, const QString &actor, bool practice,
                                       const QVariantMap &names, const QString &arena_label) {
    ScoreboardTexts t;
    t.red = QStringLiteral("KIRMIZI  %1").arg(sim.score[0]);
    t.blue = QStringLiteral("%1  MAVİ").arg(sim.score[1]);
    // 59.2 seconds left round up to 60 and show as "01:00"; 125 show as "02:05". Time past the
    // duration is held at "00:00".
    const qint64 seconds = std::max<qint64>(0, ceil_seconds(sim.duration - sim.elapsed_seconds()));
    t.clock = QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (sim.finished) {
        t.caption = QStringLiteral("MAÇ TAMAMLANDI");
    } else {
        t.caption = sim.gameplay == QLatin1String("classic") ? arena_label : MatchLabels::gameplay_label(sim.gameplay);
    }
    const QString last = GoalNotice::scorer_text(sim, names);
    t.scorer_visible = !last.isEmpty();
    t.scorer = t.scorer_visible ? QStringLiteral("SON GOL · ") + last : QString();
    // An actor not found among the players is shown as a spectator. This suffix goes on before the
    // mode functions run, and each of those replaces the caption, so it remains only where none of
    // them applies.
    if (const PlayerState *player = sim.players.find(actor)) {
        t.caption += QStringLiteral("  ·  SENİN TAKIMIN: ") +
                     (player->team == 0 ? QStringLiteral("KIRMIZI") : QStringLiteral("MAVİ"));
    } else {
        t.caption += QStringLiteral("  ·  İZLEYİCİ");
    }
    // Penalty waits for its event state; until that is filled, the general texts stay. Arena and
    // dodgeball run regardless and handle an empty state themselves.
    if (sim.gameplay == QLatin1String("arena")) {
        arena_status(sim, actor, names, t);
    } else if (sim.gameplay == QLatin1String("penalty") && !sim.event_state.empty()) {
        penalty_status(sim, t);
    } else if (sim.gameplay == QLatin1String("dodgeball")) {
        dodgeball_status(sim, actor, t);
    }
    // Comes last so that free practice hides score, clock and mode caption alike. The scorer row
    // is not touched.
    if (practice) {
        t.red = QStringLiteral("SERBEST");
        t.blue = QStringLiteral("SAHA");
        t.clock = QStringLiteral("∞");
        t.caption = QStringLiteral("BOTSUZ  ·  SÜRESİZ ANTRENMAN");
    }
    return t;
}

ScoreboardTexts MatchScoreboard::drill_texts(const PracticeRecord &record) {
    ScoreboardTexts t;
    t.red = QStringLiteral("SÜRE");
    t.clock = PracticeRecord::time_text(record.ticks);
    // A best of 0 or less counts as no record yet, which selects the first-attempt text.
    t.blue = record.best > 0 ? QStringLiteral("REKOR ") + PracticeRecord::time_text(record.best)
                             : QStringLiteral("İLK DENEME");
    if (record.finished) {
        t.caption = record.outcome;
    } else {
        t.caption = TurkishCase::upper(PracticeRecord::title(record.mode));
        if (record.mode == QLatin1String("dribble")) {
            // The stage counts from zero, so stage 0 is shown as ring 1.
            t.caption += QStringLiteral("  ·  HALKA %1/%2").arg(record.stage + 1).arg(PracticeRecord::RINGS);
        }
    }
    return t;
}

void MatchScoreboard::refresh(const MatchSimulation *sim, const QString &actor, bool practice,
                              const QVariantMap &names) {
    // Without a simulation the labels keep their last texts, and that holds for drill texts too.
    if (sim == nullptr) return;
    // Drill texts are used only when practice is on and a drill is set; a drill left set outside
    // practice is ignored.
    current = practice && drill ? *drill : texts(*sim, actor, practice, names, arena_label);
    red->setText(current.red);
    clock->setText(current.clock);
    blue->setText(current.blue);
    caption->setText(current.caption);
    scorer->setText(current.scorer);
    scorer->setVisible(current.scorer_visible);
}

}  // namespace kovrat
