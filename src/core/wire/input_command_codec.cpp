/*
 * Turns a loosely typed map into an InputCommand, or into nothing at the first value of the wrong
 * type. decode() bounds the map's size, sorts each key through key_of() and reads its value into
 * the matching field, then has the finished command judged as a whole.
 */
#include "core/wire/input_command_codec.h"

#include "core/base/strict.h"

namespace kovrat {

namespace {

enum class Key { SEQ, MOVE, YAW, DOWN, KICK, SKILL, OTHER };

// Length and first letter leave one candidate, so a key costs at most one full comparison: "kick"
// has four letters and starts with neither m nor d, so it is compared with KICK alone. front()
// needs a non-empty key, which the size cases guarantee.
Key key_of(const QString &key) {
    const auto is = [&key](const char *name) { return key == QLatin1String(name); };
    switch (key.size()) {
    case 3:
        if (key.front() == u's') return is(InputCommand::SEQ) ? Key::SEQ : Key::OTHER;
        return is(InputCommand::YAW) ? Key::YAW : Key::OTHER;
    case 4:
        if (key.front() == u'm') return is(InputCommand::MOVE) ? Key::MOVE : Key::OTHER;
        if (key.front() == u'd') return is(InputCommand::DOWN) ? Key::DOWN : Key::OTHER;
        return is(InputCommand::KICK) ? Key::KICK : Key::OTHER;
    case 5:
        return is(InputCommand::SKILL) ? Key::SKILL : Key::OTHER;
    default:
        return Key::OTHER;
    }
}

}  // namespace

std::optional<InputCommand> InputCommandCodec::decode(const QVariantMap &data) {
    // Unknown keys count here too, although the loop skips them.
    if (data.size() > InputCommand::MAX_KEYS) {
        return std::nullopt;
    }
    InputCommand command;
    // One pass over the keys, each told by its length and first letter, then confirmed whole; each value read
    // for its type. The limits (and "skill" against the command's own "seq") are InputCommand::valid()'s.
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        switch (key_of(it.key())) {
        case Key::SEQ: {
            const std::optional<qint64> value = Strict::whole(it.value());
            if (!value) return std::nullopt;
            command.seq = *value;
            break;
        }
        case Key::MOVE: {
            const std::optional<Vec2> value = Vec2::from_variant(it.value());
            if (!value) return std::nullopt;
            command.move = *value;
            break;
        }
        case Key::YAW: {
            const std::optional<double> value = Strict::finite(it.value());
            if (!value) return std::nullopt;
            command.yaw = *value;
            break;
        }
        case Key::DOWN: {
            const std::optional<bool> value = Strict::boolean(it.value());
            if (!value) return std::nullopt;
            command.down = *value;
            break;
        }
        case Key::KICK:
            // The field is itself optional: a failed reading leaves it empty, so it must be
            // refused here and not pass for an absent key.
            command.kick = Strict::whole(it.value());
            if (!command.kick) return std::nullopt;
            break;
        case Key::SKILL:
            command.skill = Strict::whole(it.value());
            if (!command.skill) return std::nullopt;
            break;
        // An unknown key does not refuse the record; its value is never read.
        case Key::OTHER:
            break;
        }
    }
    // Judged once every key is read; an absent key leaves its field as InputCommand initialises
    // it.
    if (!command.valid()) return std::nullopt;
    return command;
}

}  // namespace kovrat
