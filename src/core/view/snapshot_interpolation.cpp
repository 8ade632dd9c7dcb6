/*
 * Buffers snapshots as tick-ordered samples and blends them into display frames. An accepted
 * snapshot first adds samples for the kicks since the previous one, then its own, so the newest
 * sample is a snapshot and not a kick. Each displayed frame moves the cursor by elapsed time,
 * notes the kicks it passes and asks frame_at for the picture there. With continue_motion the
 * result also goes through _smooth, which compares it with the last shown frame and needs the
 * cursor and kick state from before the step.
 */
#include "core/view/snapshot_interpolation.h"

#include "core/sim/disc_body.h"
#include "core/sim/disc_physics.h"
#include "core/sim/effect_event.h"
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "core/wire/match_snapshot.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

SnapshotInterpolation::SnapshotInterpolation() : delay_ticks(GameConfig::RENDER_DELAY_TICKS) {}

// Settings such as delay_ticks and continue_motion survive, as do the running counters. Setting
// last_frame_ms to -1 makes the next sample() start at the oldest tick, and clearing last_output
// and the offsets keeps discs from easing over from the old picture.
void SnapshotInterpolation::reset(const QString &room_id, qint64 authority_epoch) {
    room = room_id;
    epoch = authority_epoch;
    samples.clear();
    output_offsets.clear();
    last_output = VisualFrame();
    continuation_path.clear();
    last_frame_ms = -1;
    cursor = 0.0;
    presented_contact = 0;
    ball_offset = Vec2();
    last_extrapolated = false;
    output_samples = -1;
    resets += 1;
}

bool SnapshotInterpolation::push(const QVariantMap &snapshot) {
    if (!enabled) {
        return false;
    }
    const std::optional<MatchSnapshot> parsed = MatchSnapshot::parse(snapshot);
    return parsed && _push_valid(*parsed);
}

bool SnapshotInterpolation::push(const MatchSnapshot &snapshot) {
    return enabled && snapshot.valid() && _push_valid(snapshot);
}

bool SnapshotInterpolation::_push_valid(const MatchSnapshot &state) {
    if (state.room != room || state.epoch != epoch) {
        return false;
    }
    const qint64 tick = state.tick;
    // Duplicates and late arrivals end here. The strict rise in ticks also keeps `span` above zero
    // when kick samples are placed below.
    if (!samples.empty() && static_cast<double>(tick) <= samples.back().tick) {
        return false;
    }
    const bool celebrating = state.celebration > 0.0;

    if (!samples.empty()) {
        const RenderSample &newest = samples.back();
        // Blending across such a change would slide discs between unrelated positions, for example
        // from a goal celebration to the next kickoff. The buffer is emptied instead, and this
        // snapshot becomes its first sample. A gap of exactly RENDER_RESET_GAP_TICKS is still
        // blended.
        const bool discontinuity = static_cast<double>(tick) - newest.tick >
                                       static_cast<double>(GameConfig::RENDER_RESET_GAP_TICKS) ||
                                   state.score != newest.score || celebrating != newest.celebrating ||
                                   state.finished != newest.finished || state.kickoff != newest.kickoff;
        if (discontinuity) {
            reset(room, epoch);
        }
    }

    PoseMap poses;
    SampleMotion motion;
    poses.reserve(state.actors.size());
    motion.velocities.reserve(state.actors.size());
    motion.teams.reserve(static_cast<size_t>(state.actors.size()));
    for (const auto &[id, actor] : state.actors) {
        poses.append(id, actor.position);
        motion.velocities.append(id, actor.velocity);
        motion.teams.emplace_back(id, actor.team);
    }

    if (samples.empty()) {
        // Kicks that happened before the buffer began are never presented.
        presented_contact = state.effect_seq;
    } else {
        // A copy, because push_back below may reallocate the vector and leave a reference
        // dangling. It also means that several kicks are all interpolated from the same earlier
        // snapshot, not from one another.
        const RenderSample prior = samples.back();
        const double span = static_cast<double>(tick) - prior.tick;
        qint64 counter = 0;
        for (const EffectEvent &event : state.effects) {
            // A kick at or before the previous snapshot's tick is skipped, so an event repeated in
            // several snapshots is not inserted again. The kicker must also be among this
            // snapshot's actors.
            if (!event.with_actor || event.kind != EffectKind::KICK ||
                static_cast<double>(event.tick) <= prior.tick || !poses.contains(event.actor)) {
                continue;
            }
            RenderSample contact;
            // A kick at tick 103 after a snapshot at tick 100 is placed at 102.5. The counter
            // separates kicks that share a tick: if that one is the first, a second at tick 103
            // gets 102.5001.
            contact.tick = std::max(prior.tick + 0.001, static_cast<double>(event.tick) - 0.5) +
                           static_cast<double>(counter) * 0.0001;
            counter += 1;
            // With snapshots at 100 and 104, a kick at 102.5 has weight 0.625. A disc absent from
            // the earlier snapshot takes its new position outright.
            const double weight = (contact.tick - prior.tick) / span;
            contact.poses.reserve(poses.size());
            for (const PoseMap::Entry &entry : poses) {
                const Vec2 *before = prior.poses.find(entry.first);
                contact.poses.append(entry.first, before ? before->lerp(entry.second, weight) : entry.second);
            }
            // Replaces the interpolated position of the kicker with the one recorded by the kick,
            // so that foot and ball match in this sample.
            contact.poses.set(event.actor, event.origin);
            // The kick records the ball where the kicker's push left it, before the tick's wall pass; pinned
            // against a side wall it can lie beyond it. The frame stopped at the kick must not show the ball
            // through the wall (every goal mouth is in an end wall, so only the side walls bound it here).
            contact.ball = event.at;
            const float side_limit = state.field.y * 0.5f - static_cast<float>(GameConfig::BALL_RADIUS);
            contact.ball.y = std::clamp(contact.ball.y, -side_limit, side_limit);
            contact.is_contact = true;
            contact.contact = event.sequence;
            // Velocities and kickoff window come from the earlier snapshot, since the kick lies
            // before the new one. The score and the flags below are equal in both snapshots, or
            // the buffer would have been reset.
            contact.motion = prior.motion;
            contact.score = state.score;
            contact.celebrating = celebrating;
            contact.finished = state.finished;
            samples.push_back(std::move(contact));
        }
    }

    motion.ball_velocity = state.velocity;
    motion.field = state.field;
    motion.goal_width = state.goal_width;
    motion.gameplay = state.gameplay;
    motion.kickoff_until = state.kickoff_until;
    motion.kickoff_team = state.kickoff_team;
    if (state.gameplay == QLatin1String("split")) {
        motion.goal_ends = SplitRules::goal_widths(state.goal_width, state.event_state);
    }

    RenderSample sample;
    sample.tick = static_cast<double>(tick);
    sample.ball = state.ball;
    sample.poses = std::move(poses);
    sample.motion = std::move(motion);
    sample.score = state.score;
    sample.celebrating = celebrating;
    sample.finished = state.finished;
    sample.kickoff = state.kickoff;
    samples.push_back(std::move(sample));

    const size_t limit = static_cast<size_t>(GameConfig::RENDER_BUFFER_SAMPLES);
    // Kick samples count towards the limit too, so a burst of kicks shortens the time span the
    // buffer covers.
    if (samples.size() > limit) {
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() - limit));
    }
    accepted_samples += 1;
    // The cached path starts from the sample that was newest until now. frame_at builds a new one
    // when it is next needed.
    continuation_path.clear();
    return true;
}

double SnapshotInterpolation::_horizon() const {
    // Reads the newest sample, so the buffer must not be empty; sample() checks that first. A
    // horizon of 0 stops the cursor at the newest sample.
    const bool continues = continue_motion && !motion_paused && !RenderContinuation::frozen(samples.back());
    return continues ? static_cast<double>(GameConfig::RENDER_CONTINUE_TICKS) : 0.0;
}

VisualFrame SnapshotInterpolation::sample(qint64 now_ms) {
    if (!enabled || samples.empty()) {
        return VisualFrame();
    }
    // The clock is still followed while the last picture is repeated. Otherwise the first frame
    // after the pause would count the paused time as elapsed and jump ahead.
    if (continue_motion && motion_paused && last_output.valid) {
        last_frame_ms = std::max(now_ms, last_frame_ms);
        return last_output;
    }

    const double previous_cursor = cursor;
    const qint64 previous_contact = presented_contact;
    const bool first_frame = last_frame_ms < 0;
    // A stall advances the cursor by at most a quarter of a second of play, and a clock that steps
    // back gives 0 instead of rewinding.
    const double frame_time =
        first_frame ? 0.0 : std::clamp(static_cast<double>(now_ms - last_frame_ms) / 1000.0, 0.0, 0.25);

    const double oldest = samples.front().tick;
    const double newest = samples.back().tick;
    if (first_frame) {
        cursor = oldest;
    } else {
        // Positive when the cursor lags behind its target. Without continuation an error of 5
        // ticks gives speed 1.3, within 0.9 to 1.4.
        const double error = (newest - static_cast<double>(delay_ticks)) - cursor;
        double speed = std::clamp(1.0 + 0.06 * error, 0.9, 1.4);
        if (continue_motion) {
            // Errors within 2 ticks are ignored, so ordinary jitter in arrival does not change the
            // pace. An error of 5 leaves a drift of 3 and speed 1.06; from 6 upwards the speed
            // stays at 1.08.
            const double drift = error - std::clamp(error, -2.0, 2.0);
            speed = std::clamp(1.0 + 0.02 * drift, 0.95, 1.08);
        }
        cursor += frame_time * static_cast<double>(GameConfig::TICK_RATE) * speed;
    }
    const double horizon = _horizon();
    // The lower bound matters when trimming has removed the samples around the cursor, the upper
    // one when no new snapshot has come in.
    cursor = std::clamp(cursor, oldest, newest + horizon);

    // Kick presentation: every kick is shown at its moment once; without continuation the cursor stops
    // exactly on a kick it would pass, so the frame shows the ball leaving the foot.
    for (const RenderSample &entry : samples) {
        if (!entry.is_contact || entry.contact <= presented_contact) {
            continue;
        }
        // A late snapshot can insert a kick behind a cursor that has already run ahead. It is
        // marked as shown without moving the cursor back, and the changed presented_contact tells
        // _smooth about it.
        if (continue_motion && entry.tick < previous_cursor) {
            presented_contact = entry.contact;
            continue;
        }
        if (entry.tick >= previous_cursor && entry.tick <= cursor) {
            presented_contact = entry.contact;
            if (!continue_motion) {
                // The time beyond the kick is given up for this frame. The next frame starts from
                // here, and because the kick is now marked as presented it does not stop the
                // cursor again; later kicks wait their turn.
                cursor = entry.tick;
                break;
            }
        }
    }

    last_frame_ms = std::max(now_ms, last_frame_ms);
    rendered_frames += 1;
    if (cursor > newest) {
        continued_frames += 1;
    }
    if (cursor >= newest + horizon) {
        held_frames += 1;
    }

    VisualFrame frame = frame_at(cursor);
    if (!continue_motion) {
        return frame;
    }
    // A kick that only a late snapshot revealed, after the guessed picture had already run past it, counts
    // too: the guessed ball never saw that kick, so fading out its error would show the ball drifting away
    // from the foot instead of being struck.
    _smooth(frame, previous_cursor, frame_time, presented_contact != previous_contact);
    return frame;
}

// Offsets are the distance between the shown and the raw position. They are measured anew after a
// correction, then faded, limited and stored for the next frame.
void SnapshotInterpolation::_smooth(VisualFrame &frame, double previous_cursor, double frame_time,
                                    bool presented_kick) {
    const RenderSample &newest = samples.back();
    // Holds only if the last shown frame was a guess and a snapshot has been accepted since.
    if (last_extrapolated && output_samples != accepted_samples && last_output.valid) {
        // A correcting snapshot arrived after a guessed frame: carry on from what was shown and fade the
        // error out instead of jumping.
        const VisualFrame corrected = frame_at(previous_cursor);
        for (const PoseMap::Entry &entry : frame.poses) {
            const Vec2 *shown = last_output.poses.find(entry.first);
            const Vec2 *now = corrected.poses.find(entry.first);
            // Both positions belong to the previous cursor, so this frame's own movement is not
            // mistaken for error. A disc shown at x 10.0 that the new data puts at 9.6 gets an
            // offset of 0.4.
            if (shown && now) {
                output_offsets.set(entry.first, *shown - *now);
            }
        }
        ball_offset = last_output.ball - corrected.ball;
    }
    if (presented_kick) {
        ball_offset = Vec2();
    }
    // Exponential in elapsed time, so two frames of 8 ms fade an error as much as one of 16 ms.
    const double fade = MatchMath::exp(-GameConfig::RENDER_RECOVERY_RATE * frame_time);

    PoseMap offsets;
    offsets.reserve(frame.poses.size());
    const double limit_speed = GameConfig::PLAYER_SPEED * GameConfig::mode_player_scale(newest.motion.gameplay);
    for (PoseMap::Entry &entry : frame.poses) {
        const Vec2 raw = entry.second;
        Vec2 shown = raw + output_offsets.value(entry.first) * fade;
        if (const Vec2 *before = last_output.poses.find(entry.first)) {
            const double speed = std::max(limit_speed,
                                          static_cast<double>(newest.motion.velocities.value(entry.first).length()));
            // Limits how far a disc may move on screen in one frame, with 15 percent spare so that
            // it can catch up. At speed 6 and 0.02 s that is 0.138. Whatever is left over remains
            // in the offset stored below and is worked off in later frames.
            shown = before->move_toward(shown, speed * frame_time * 1.15);
        }
        offsets.set(entry.first, shown - raw);
        entry.second = shown;
    }
    output_offsets = std::move(offsets);

    ball_offset *= fade;
    if (ball_offset.length_squared() > 0.000001f) {
        const Vec2 raw = frame.ball;
        const Vec2 field = newest.motion.field;
        DiscBody shown{raw + ball_offset, Vec2()};
        // Adding the offset can put the ball inside or beyond a post, so it is resolved as a
        // movement from the raw position, without bounce.
        DiscPhysics::goal_posts(shown, raw, field, newest.motion.goal_width, GameConfig::BALL_RADIUS, 0.0,
                                newest.motion.gameplay, newest.motion.goal_ends.value_or(Vec2()));
        // The limit widens to where the raw or the newest ball is, so a ball already in the goal
        // is not pulled back to the goal line.
        const double x_limit = std::max({static_cast<double>(field.x) * 0.5 - GameConfig::BALL_RADIUS,
                                         std::fabs(static_cast<double>(raw.x)),
                                         std::fabs(static_cast<double>(newest.ball.x))});
        const double y_limit = static_cast<double>(field.y) * 0.5 - GameConfig::BALL_RADIUS;
        shown.position.x = static_cast<float>(std::clamp(static_cast<double>(shown.position.x), -x_limit, x_limit));
        shown.position.y = static_cast<float>(std::clamp(static_cast<double>(shown.position.y), -y_limit, y_limit));
        // Taken after the corrections, so the next fade starts from the position that was actually
        // shown.
        ball_offset = shown.position - raw;
        frame.ball = shown.position;
    }

    last_output = frame;
    last_extrapolated = cursor > newest.tick;
    output_samples = accepted_samples;
}

VisualFrame SnapshotInterpolation::frame_at(double at_tick) {
    VisualFrame frame;
    if (samples.empty()) {
        return frame;
    }
    frame.valid = true;
    frame.tick = at_tick;
    const RenderSample &newest = samples.back();

    if (at_tick > newest.tick) {
        // Built once for the full horizon and reused by later frames until a new snapshot is
        // accepted or the buffer is reset.
        if (continuation_path.empty()) {
            RenderContinuation::frame(newest,
                                      static_cast<double>(GameConfig::RENDER_CONTINUE_TICKS) * GameConfig::DT,
                                      &continuation_path);
        }
        const double last_index = static_cast<double>(continuation_path.size() - 1);
        // Path entries are one tick apart: with the newest sample at 200, tick 201.25 gives index
        // 1.25 and blends entries 1 and 2 with weight 0.25. A frozen sample's path has one entry,
        // so the index stays 0.
        const double index = std::clamp(at_tick - newest.tick, 0.0, last_index);
        const double floor_index = std::floor(index);
        const ContinuationStep &low = continuation_path[static_cast<size_t>(floor_index)];
        const ContinuationStep &high = continuation_path[static_cast<size_t>(std::ceil(index))];
        const double weight = index - floor_index;
        frame.poses.reserve(newest.poses.size());
        for (const PoseMap::Entry &entry : newest.poses) {
            const Vec2 from = low.poses.value(entry.first, entry.second);
            frame.poses.set(entry.first, from.lerp(high.poses.value(entry.first, from), weight));
        }
        frame.ball = low.ball.lerp(high.ball, weight);
        frame.velocities = newest.motion.velocities;
        return frame;
    }

    const RenderSample *before = &samples.front();
    const RenderSample *after = &newest;
    // Finds the last sample at or before the tick; the next loop finds the first at or after it.
    // Among samples at 100, 102.5 and 104, tick 103.25 blends the last two equally. On an exact
    // hit both are the same sample, and the zero span must not be divided by.
    for (const RenderSample &entry : samples) {
        if (entry.tick <= at_tick) {
            before = &entry;
        }
    }
    for (const RenderSample &entry : samples) {
        if (entry.tick >= at_tick) {
            after = &entry;
            break;
        }
    }
    const double span = after->tick - before->tick;
    const double weight = span == 0.0 ? 0.0 : std::clamp((at_tick - before->tick) / span, 0.0, 1.0);

    frame.poses.reserve(newest.poses.size());
    frame.velocities.reserve(newest.poses.size());
    // The newest sample decides which discs appear, so one that has left vanishes at once. A disc
    // missing from `before` starts at its end position and stands still instead of gliding in from
    // elsewhere.
    for (qsizetype i = 0; i < newest.poses.size(); ++i) {
        const PoseMap::Entry &entry = newest.poses.at(i);
        const Vec2 end = after->poses.value(entry.first, i, entry.second);
        const Vec2 start = before->poses.value(entry.first, i, end);
        frame.poses.append(entry.first, start.lerp(end, weight));
        const Vec2 newest_velocity = newest.motion.velocities.value(entry.first, i, Vec2());
        const Vec2 end_velocity = after->motion.velocities.value(entry.first, i, newest_velocity);
        const Vec2 start_velocity = before->motion.velocities.value(entry.first, i, end_velocity);
        frame.velocities.append(entry.first, start_velocity.lerp(end_velocity, weight));
    }
    frame.ball = before->ball.lerp(after->ball, weight);
    // Judged from the earlier sample and the whole tick the cursor is in, so the window does not
    // close before its tick is reached on screen.
    frame.kickoff_active = !before->celebrating && !before->finished &&
                           MatchSimulation::in_kickoff_window(before->motion.gameplay, before->motion.kickoff_team,
                                                              static_cast<qint64>(std::floor(at_tick)),
                                                              before->motion.kickoff_until);
    return frame;
}

}  // namespace kovrat
