/*
 * Watches successive simulation states and cuts a clip of recent play whenever the score changes
 * by a single goal. Each observation first checks that it continues the same room, epoch and tick
 * order, then takes in new kick effects, samples the positions and finally compares the score with
 * the previous one. That order matters: the clip needs the newest kick and a sample of the goal
 * moment itself. Samples and the last kick are dropped after each score change, so one clip never
 * reaches back past an earlier goal.
 */
#include "core/view/match_moments.h"

#include "core/sim/match_simulation.h"

namespace kovrat {

bool MatchMoments::is_opening_score(const std::array<qint64, 2> &score) {
    return (score[0] == 1 && score[1] == 0) || (score[0] == 0 && score[1] == 1);
}

void MatchMoments::observe(const MatchSimulation &simulation) {
    const qint64 tick = simulation.tick;
    const std::array<qint64, 2> score = simulation.score;
    const std::optional<GoalRecord> &record = simulation.goal_record;

    // A tick lower than the last one seen also counts as a new stream, since samples must stay in
    // tick order.
    const bool same_stream = room == simulation.room_id && epoch == simulation.epoch && tick >= last_tick;
    const bool gap = last_tick >= 0 && tick - last_tick > GAP_TICKS;
    const bool record_matches = record && record->score0 == score[0] && record->score1 == score[1];
    const bool fresh_opening =
        is_opening_score(score) && record_matches && record->tick > last_tick && record->tick <= tick;

    if (!same_stream || gap) {
        samples.clear();
        last_kick.reset();
        const std::array<qint64, 2> nil{0, 0};
        // The goal that completes an opening 1-0 or 0-1 is still clipped when the stream (re)starts exactly
        // at it; any other score met at a restart is taken as it stands.
        const bool keep_opening = fresh_opening && ((same_stream && previous_score == nil) ||
                                                    (last_tick < 0 && record->tick == tick));
        // Taking 0-0 as the previous score makes the change test below see the opening goal;
        // taking the current score instead makes it see no change, so no clip is cut.
        previous_score = keep_opening ? nil : score;
        // Effects already listed at a restart are skipped, so a kick from before it cannot be
        // credited with a later goal.
        effect_seq = simulation.effect_sequence;
        sample_tick = -1;
    }
    room = simulation.room_id;
    epoch = simulation.epoch;
    last_tick = tick;

    for (const EffectEvent &event : simulation.effects) {
        // The sequence number keeps an effect that is still listed from being handled again at the
        // next observation.
        if (event.sequence <= effect_seq) {
            continue;
        }
        effect_seq = event.sequence;
        if (event.kind == EffectKind::KICK && event.with_actor) {
            last_kick = Kick{event.actor, event.at, event.tick};
        }
    }

    const bool changed = previous_score && *previous_score != score;

    // A score change forces a sample even inside the sampling interval, so the clip ends at the
    // observation that saw the goal.
    if (samples.empty() || sample_tick < 0 || tick - sample_tick >= SAMPLE_TICKS || changed) {
        ClipFrame frame;
        frame.tick = tick;
        frame.ball = simulation.ball;
        frame.actors.reserve(static_cast<size_t>(simulation.players.size()));
        for (const PlayerMap::Entry &entry : simulation.players) {
            frame.actors.push_back(ClipActor{entry.id, entry.state.position, entry.state.team});
        }
        samples.push_back(std::move(frame));
        if (static_cast<qsizetype>(samples.size()) > MAX_SAMPLES) {
            samples.erase(samples.begin());
        }
        sample_tick = tick;
    }

    if (changed) {
        const qint64 red_gain = score[0] - (*previous_score)[0];
        const qint64 blue_gain = score[1] - (*previous_score)[1];
        // Stays -1 when both scores moved or one moved by more than 1: from 1-0 to 1-1 is side 1,
        // but from 1-0 to 2-1 has no single scorer and yields no clip.
        qint64 side = -1;
        if (red_gain == 1 && blue_gain == 0) {
            side = 0;
        } else if (blue_gain == 1 && red_gain == 0) {
            side = 1;
        }
        const bool attributed = record_matches && record->team == side;
        const bool enough = (side == 0 || side == 1) && samples.size() >= 2;
        // Two samples are normally needed for a replay, but an opening goal confirmed by its
        // record is kept even with one, as right after a restart.
        if (enough || (fresh_opening && attributed)) {
            GoalClip clip;
            clip.team = side;
            clip.score = score;
            clip.field = simulation.field;
            clip.goal_width = simulation.goal_width;
            clip.gameplay = simulation.gameplay;
            clip.scorer = attributed ? record->scorer : QString();
            clip.own_goal = attributed && record->own_goal;
            clip.frames = samples;
            if (last_kick && tick - last_kick->tick <= KICK_TICKS) {
                // Team 0 scores at +x. On a field 40 long with the ball at y = 0, a kick from (2,
                // 0) is 18 from the line at x = 20, which passes the long-goal limit of 16.
                // Without a recent kick the distance stays -1 and the goal is not long.
                const float line = simulation.field.x * (side == 0 ? 0.5f : -0.5f);
                clip.distance = last_kick->at.distance_to(Vec2(line, simulation.ball.y));
            }
            clip.long_goal = clip.distance >= 0.4 * static_cast<double>(simulation.field.x);
            clip.tick = attributed ? record->tick : tick;
            _add_clip(std::move(clip));
        }
        samples.clear();
        last_kick.reset();
    }
    previous_score = score;
}

void MatchMoments::_add_clip(GoalClip clip) {
    // Newest first, so the back of the list is the oldest clip.
    clips.insert(clips.begin(), std::move(clip));
    if (static_cast<qsizetype>(clips.size()) <= MAX_CLIPS) {
        return;
    }
    // The match's first goal stays available: when the oldest clip is the opening goal, the one after it
    // makes room instead.
    if (is_opening_score(clips.back().score)) {
        clips.erase(clips.end() - 2);
    } else {
        clips.pop_back();
    }
}

}  // namespace kovrat
