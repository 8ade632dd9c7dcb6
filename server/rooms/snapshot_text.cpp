#include "server/rooms/snapshot_text.h"

#include "core/wire/json_writer.h"
#include "core/wire/wire_text.h"
#include "protocol/dedicated_wire.h"

#include <cstring>

namespace kovrat::server {

namespace {

// Appends members of one JSON object, each after a comma but the first.
class ObjectWriter {
public:
    explicit ObjectWriter(WireText &out) : out(out) {}
    // The key's length is known where it is named: no count of its characters for each of a frame's keys.
    template <std::size_t N>
    WireText &key(const char (&name)[N]) {
        char *to = out.reserve(N + 3);
        std::size_t at = 0;
        if (!first) to[at++] = ',';
        first = false;
        to[at++] = '"';
        std::memcpy(to + at, name, N - 1);
        at += N - 1;
        to[at++] = '"';
        to[at++] = ':';
        out.advance(qsizetype(at));
        return out;
    }

private:
    WireText &out;
    bool first = true;
};

// A member of the state stands at depth 2 of the message.
constexpr int MEMBER_DEPTH = 2;
const JsonLimits WIRE = DedicatedWire::limits();

// One element of a record's list in its wire form.
void put(WireText &out, const QString &text) { JsonWriter::append_string(out, text); }
void put(WireText &out, qint64 whole) { JsonWriter::append_whole(out, whole); }
void put(WireText &out, double real) { JsonWriter::append_real(out, real); }
void put(WireText &out, bool flag) { out.append(flag ? "true" : "false"); }
void put(WireText &out, const Vec2 &vector) { JsonWriter::append_vector(out, vector); }

template <typename First, typename... Rest>
void write_list(WireText &out, const First &first, const Rest &...rest) {
    out.append('[');
    put(out, first);
    ((out.append(','), put(out, rest)), ...);
    out.append(']');
}

// The records a broadcast carries, written from their fields in the order of their lists (to_list()), at a
// fixed depth well within the wire's: no list of variants built and torn down for each of twenty frames a second.
void write_record(WireText &out, const BallTouch &r) { write_list(out, r.actor, r.team, r.tick); }
void write_record(WireText &out, const GoalRecord &r) {
    write_list(out, r.tick, r.team, r.scorer, r.own_goal, r.score0, r.score1);
}
void write_record(WireText &out, const GoalShow &r) { write_list(out, r.lead, r.position, r.distance); }
void write_record(WireText &out, const LastShot &r) { write_list(out, r.actor, r.position, r.tick); }

// Actor id to [goals, assists], in key order as the statistics' dictionary goes out.
void write_stats(WireText &out, const MatchStats &stats) {
    out.append('{');
    for (auto it = stats.entries.cbegin(); it != stats.entries.cend(); ++it) {
        if (it != stats.entries.cbegin()) out.append(',');
        JsonWriter::append_string(out, it.key());
        out.append(":[", 2);
        JsonWriter::append_whole(out, it.value()[0]);
        out.append(',');
        JsonWriter::append_whole(out, it.value()[1]);
        out.append(']');
    }
    out.append('}');
}

template <std::size_t N, typename Record>
void optional_record(ObjectWriter &object, WireText &out, const char (&name)[N], const std::optional<Record> &record) {
    if (!record) return;
    object.key(name);
    write_record(out, *record);
}

}  // namespace

QByteArray SnapshotText::message(const MatchSnapshot &s) {
    WireText out(4096);
    out.append("{\"state\":{");
    ObjectWriter state(out);

    state.key("actors").append('{');
    for (qsizetype i = 0; i < s.actors.size(); ++i) {
        const auto &[id, actor] = s.actors.at(i);
        if (i) out.append(',');
        JsonWriter::append_string(out, id);
        out.append(":[");
        JsonWriter::append_vector(out, actor.position);
        out.append(',');
        JsonWriter::append_vector(out, actor.velocity);
        out.append(',');
        JsonWriter::append_whole(out, actor.team);
        out.append(',');
        JsonWriter::append_real(out, actor.yaw);
        // The charge pack's fixed slots are false and 0.
        out.append(",[false,0,");
        JsonWriter::append_real(out, actor.charge.cooldown);
        out.append(actor.charge.was_down ? ",true," : ",false,");
        JsonWriter::append_whole(out, actor.charge.serial);
        out.append("],");
        JsonWriter::append_whole(out, actor.sequence);
        out.append(']');
    }
    out.append('}');
    optional_record(state, out, "assist_touch", s.assist_touch);
    JsonWriter::append_vector(state.key("ball"), s.ball);
    JsonWriter::append_real(state.key("celebration"), s.celebration);
    JsonWriter::append_real(state.key("duration"), s.duration);
    if (s.effect_seq != 0) JsonWriter::append_whole(state.key("effect_seq"), s.effect_seq);
    if (!s.effects.isEmpty()) {
        state.key("effects").append('[');
        for (qsizetype i = 0; i < s.effects.size(); ++i) {
            const EffectEvent &event = s.effects.at(i);
            if (i) out.append(',');
            out.append('[');
            JsonWriter::append_whole(out, event.sequence);
            out.append(',');
            JsonWriter::append_whole(out, event.tick);
            out.append(',');
            JsonWriter::append_whole(out, static_cast<qint64>(event.kind));
            out.append(',');
            JsonWriter::append_vector(out, event.at);
            out.append(',');
            JsonWriter::append_real(out, event.gain);
            if (event.with_actor) {
                out.append(',');
                JsonWriter::append_string(out, event.actor);
                out.append(',');
                JsonWriter::append_vector(out, event.origin);
            }
            out.append(']');
        }
        out.append(']');
    }
    JsonWriter::append_whole(state.key("epoch"), s.epoch);
    bool fits = true;
    if (!s.event_state.empty()) {
        const QVariantMap event_state = s.event_state.to_map();
        if (!event_state.isEmpty()) fits = JsonWriter::append_value(state.key("event_state"), event_state, MEMBER_DEPTH, WIRE);
    }
    JsonWriter::append_vector(state.key("field"), s.field);
    if (s.finish_reason != QLatin1String("normal")) JsonWriter::append_string(state.key("finish_reason"), s.finish_reason);
    state.key("finished").append(s.finished ? "true" : "false");
    if (s.forfeit_winner != -1) JsonWriter::append_whole(state.key("forfeit_winner"), s.forfeit_winner);
    if (s.gameplay != QLatin1String("classic")) JsonWriter::append_string(state.key("gameplay"), s.gameplay);
    if (!s.goal_assist.isEmpty()) JsonWriter::append_string(state.key("goal_assist"), s.goal_assist);
    optional_record(state, out, "goal_record", s.goal_record);
    optional_record(state, out, "goal_show", s.goal_show);
    JsonWriter::append_real(state.key("goal_width"), s.goal_width);
    if (s.kickoff != 0) JsonWriter::append_whole(state.key("kickoff"), s.kickoff);
    if (s.kickoff_team != -1) JsonWriter::append_whole(state.key("kickoff_team"), s.kickoff_team);
    if (s.kickoff_until != 0) JsonWriter::append_whole(state.key("kickoff_until"), s.kickoff_until);
    optional_record(state, out, "last_ball_touch", s.last_ball_touch);
    optional_record(state, out, "last_shot", s.last_shot);
    JsonWriter::append_whole(state.key("limit"), s.limit);
    if (s.match_stats) write_stats(state.key("match_stats"), *s.match_stats);
    JsonWriter::append_string(state.key("room"), s.room);
    state.key("score").append('[');
    JsonWriter::append_whole(out, s.score[0]);
    out.append(',');
    JsonWriter::append_whole(out, s.score[1]);
    out.append(']');
    if (s.stoppage != 0) JsonWriter::append_whole(state.key("stoppage"), s.stoppage);
    JsonWriter::append_whole(state.key("tick"), s.tick);
    JsonWriter::append_vector(state.key("velocity"), s.velocity);
    out.append("},\"type\":\"snapshot\"}");
    if (!fits || out.size() > DedicatedWire::MAX_BYTES) return {};
    return out.take();
}

}  // namespace kovrat::server
