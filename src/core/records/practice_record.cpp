/*
 * Runs one timed drill attempt on a simulation and keeps the fastest run together with its path.
 * The constructor loads the stored best, then start places ball and disc and begins the trace,
 * which must happen before the per-step calls to advance. advance counts ticks, samples the path
 * and hands the result of _succeeded to _finish, which saves a faster run. ghost_position and
 * hud_text read the state these calls leave behind.
 */
#include "core/records/practice_record.h"

#include "core/base/config_document.h"
#include "core/base/strict.h"
#include "core/records/profile_store.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"

#include <cmath>

namespace kovrat {

const QStringList PracticeRecord::DRILLS{"shot", "dribble", "pass"};
const QList<std::pair<QString, QString>> PracticeRecord::TITLES{
    {QStringLiteral("shot"), QStringLiteral("Şut rekoru")},
    {QStringLiteral("dribble"), QStringLiteral("Top sürme rekoru")},
    {QStringLiteral("pass"), QStringLiteral("Pas rekoru")},
};
const QList<std::pair<QString, QString>> PracticeRecord::DETAILS{
    {QStringLiteral("shot"), QStringLiteral("Şut çek ve golü en kısa sürede at.")},
    {QStringLiteral("dribble"), QStringLiteral("Topla birlikte üç halkadan sırayla geç.")},
    {QStringLiteral("pass"), QStringLiteral("Topa vurarak işaretli pas alanına gönder.")},
};

namespace {

// Scans the pairs in order; an unknown drill gives an empty string.
QString lookup(const QList<std::pair<QString, QString>> &table, const QString &drill) {
    for (const auto &[id, text] : table) {
        if (id == drill) return text;
    }
    return QString();
}

// The trace as the settings file stores it, and back (the same two floats per sample).
QList<ConfigPoint> to_points(const QList<Vec2> &trace) {
    QList<ConfigPoint> points;
    points.reserve(trace.size());
    for (const Vec2 &at : trace) points.append(ConfigPoint{at.x, at.y});
    return points;
}

QList<Vec2> from_points(const QList<ConfigPoint> &points) {
    QList<Vec2> trace;
    trace.reserve(points.size());
    for (const ConfigPoint &at : points) trace.append(Vec2(at.x, at.y));
    return trace;
}

}  // namespace

QString PracticeRecord::title(const QString &drill) {
    return lookup(TITLES, drill);
}

QString PracticeRecord::detail(const QString &drill) {
    return lookup(DETAILS, drill);
}

const QHash<QString, Vec2> PracticeRecord::START_BALL{
    {QStringLiteral("shot"), Vec2(5, 0)},
    {QStringLiteral("dribble"), Vec2(-9, 0)},
    {QStringLiteral("pass"), Vec2(-6, -1)},
};
const QHash<QString, QList<Vec2>> PracticeRecord::GATES{
    {QStringLiteral("shot"), {}},
    {QStringLiteral("dribble"), {Vec2(-4, -3), Vec2(0, 3), Vec2(5, -2)}},
    {QStringLiteral("pass"), {Vec2(6, 4)}},
};

bool PracticeRecord::valid_best(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap stored = value.toMap();
    if (!Strict::exact_keys(stored, {"time", "trace"})) return false;
    // The time is stored as a whole number; a real in its place is a damaged record, not a time.
    const QVariant time_value = stored.value(QStringLiteral("time"));
    if (time_value.typeId() != QMetaType::LongLong && time_value.typeId() != QMetaType::Int) return false;
    const std::optional<qint64> time = Strict::whole(time_value, 1, TIME_LIMIT);
    const std::optional<QList<ConfigPoint>> points = ConfigDocument::packed_points(stored.value(QStringLiteral("trace")));
    // The trace holds the start position plus one sample per SAMPLE_TICKS full ticks: 754 ticks
    // need 1 + 754 / 6 = 126 points, with integer division. ghost_position relies on this spacing.
    return time && points && points->size() == 1 + *time / SAMPLE_TICKS;
}

PracticeRecord::PracticeRecord(const QString &drill, const QString &path, const QString &owner)
    : mode(drill), path(path), section(QStringLiteral("practice_record_") + owner) {
    ConfigDocument cfg;
    ProfileStore::load_cfg(cfg, path);
    const QVariant stored = cfg.value(section, mode);
    if (valid_best(stored)) {
        best = stored.toMap().value(QStringLiteral("time")).toLongLong();
        // The result can be dereferenced unchecked because valid_best has just unpacked the same
        // value.
        best_trace = from_points(*ConfigDocument::packed_points(stored.toMap().value(QStringLiteral("trace"))));
    }
}

// Resets neither ticks, stage nor finished, so a further attempt needs a new object.
void PracticeRecord::start(MatchSimulation &sim) {
    place(sim);
    // place adds "local" when it is absent, so this lookup must come after it.
    start_position = sim.players.find(QStringLiteral("local"))->position;
    trace = {start_position};
}

void PracticeRecord::place(MatchSimulation &sim) const {
    // A drill without an entry starts from the "shot" position.
    sim.ball = START_BALL.value(mode, START_BALL.value(QStringLiteral("shot")));
    sim.ball_velocity = Vec2();
    if (!sim.players.contains(QStringLiteral("local"))) sim.add_player(QStringLiteral("local"), 0);
    PlayerState *disc = sim.players.find(QStringLiteral("local"));
    // The extra 0.08 keeps the disc from touching the ball at the start.
    const double behind = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + 0.08;
    disc->position = sim.ball - Vec2(static_cast<float>(behind), 0.0f);
    disc->velocity = Vec2();
    disc->yaw = -M_PI / 2.0;  // facing +x
}

// Not a pure test: for the dribble drill it also advances stage, by at most one ring per call, so
// advance calls it once per counted tick.
bool PracticeRecord::_succeeded(const MatchSimulation &sim) {
    const bool kicked = sim.last_shot.has_value();
    if (mode == QLatin1String("shot")) return sim.score[0] > 0 && kicked;
    if (mode == QLatin1String("pass")) return kicked && sim.ball.distance_to(GATES[mode].first()) <= GATE_RADIUS;
    if (mode == QLatin1String("dribble")) {
        const PlayerState *disc = sim.players.find(QStringLiteral("local"));
        const QList<Vec2> rings = GATES.value(mode);
        // The stage bound is tested before rings is indexed. A ring counts only with the ball
        // inside it and the disc close to the ball, so kicking the ball through from afar does not
        // pass it.
        if (disc && stage < RINGS && sim.ball.distance_to(rings[stage]) <= GATE_RADIUS &&
            disc->position.distance_to(sim.ball) <= DRIBBLE_REACH) {
            ++stage;
        }
        return stage >= RINGS;
    }
    return false;
}

void PracticeRecord::advance(const MatchSimulation &sim) {
    if (finished) return;
    const PlayerState *disc = sim.players.find(QStringLiteral("local"));
    const Vec2 position = disc ? disc->position : start_position;
    // The limit is a squared distance, so 0.000001 means a move of 0.001. Once ticks has left 0,
    // standing still no longer stops the clock.
    if (ticks == 0 && (position - start_position).length_squared() < 0.000001f && !sim.last_shot) {
        return;  // the clock waits for the first move or kick
    }
    ++ticks;
    // Samples fall on ticks 6, 12, 18 and so on, which puts the position at tick 6 * n at index n,
    // with the start at index 0.
    if (ticks % SAMPLE_TICKS == 0) trace.append(position);
    const bool success = _succeeded(sim);
    // A goal at either end closes the attempt, as a failure unless the drill succeeded on that
    // same tick. Success on the very last allowed tick still counts.
    if (!success && ticks < TIME_LIMIT && sim.score[0] == 0 && sim.score[1] == 0) return;
    _finish(success);
}

void PracticeRecord::_finish(bool success) {
    finished = true;
    if (!success) {
        outcome = QString::fromUtf8(FAILED);
        return;
    }
    // An equal time does not replace the stored best; best == 0 means there is none to beat.
    if (best > 0 && best <= ticks) {
        outcome = QStringLiteral("Tamamlandı · ") + time_text(ticks);
        return;
    }
    ConfigDocument cfg;
    // A settings file that cannot be read is never replaced by one holding only this record.
    bool saved = ProfileStore::load_for_update(cfg, path) == ConfigDocument::Error::OK;
    if (saved) {
        // The document was loaded afresh just above, so the other settings in it are written back
        // along with this key.
        cfg.set_value(section, mode,
                      QVariantMap{{QStringLiteral("time"), ticks}, {QStringLiteral("trace"), ConfigDocument::packed(to_points(trace))}});
        saved = ProfileStore::save(cfg, path) == ConfigDocument::Error::OK;
    }
    if (!saved) {
        outcome = QString::fromUtf8(NOT_SAVED);
        return;
    }
    // Updated only after a successful save, so a failed one leaves the previous best in place.
    best = ticks;
    best_trace = trace;
    outcome = QStringLiteral("YENİ REKOR · ") + time_text(ticks);
}

Vec2 PracticeRecord::ghost_position() const {
    if (best_trace.isEmpty()) return Vec2();
    // Fractional sample index: at tick 15 it is 2.5, halfway between samples 2 and 3. Past the end
    // of the trace both indexes clamp to the last sample, so the ghost stops there.
    const double i = static_cast<double>(ticks) / SAMPLE_TICKS;
    const qsizetype last = best_trace.size() - 1;
    const qsizetype lower = std::min<qsizetype>(static_cast<qsizetype>(std::floor(i)), last);
    const qsizetype upper = std::min<qsizetype>(lower + 1, last);
    const double fraction = i - std::floor(i);
    return best_trace[lower] + (best_trace[upper] - best_trace[lower]) * fraction;
}

QString PracticeRecord::time_text(qint64 ticks) {
    return QString::asprintf("%.2f sn", static_cast<double>(ticks) / GameConfig::TICK_RATE).replace(u'.', u',');
}

QString PracticeRecord::hud_text() const {
    if (finished) return outcome;
    // stage reaches 3 only in the call that also finishes the attempt, and that case has returned
    // above, so the text never exceeds 3/3.
    const QString rings = mode == QLatin1String("dribble") ? QStringLiteral(" · Halka %1/3").arg(stage + 1) : QString();
    const QString record = best > 0 ? QStringLiteral(" · Rekor ") + time_text(best) : QString();
    return title(mode) + QStringLiteral("  ") + time_text(ticks) + rings + record;
}

}  // namespace kovrat
