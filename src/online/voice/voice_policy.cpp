/*
 * Decides who hears whom in voice chat, and how loudly, from plain variant maps, without keeping
 * state. The room check stands apart from the gain calculation. The gain is settled in steps:
 * membership and scope first, then teams, and distance last, so positions are read only when
 * nothing earlier has given an answer. Missing or malformed teams and positions fall back to fixed
 * results instead of raising errors.
 */
#include "online/voice/voice_policy.h"

#include <QPointF>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kovrat {
namespace {

const QString SPECTATOR_TEAM_KEY = QStringLiteral("team");

bool hex_digits(const QString &text, int count) {
    if (text.size() != count) return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// A member's team; a member without a whole-number team counts as a spectator (2).
int team_of(const QVariantMap &members, const QString &actor) {
    const QVariant team = members.value(actor).toMap().value(SPECTATOR_TEAM_KEY);
    const QMetaType::Type type = QMetaType::Type(team.typeId());
    // The type is checked before converting, so a bool or a numeric string counts as a spectator,
    // as does 1.5 or an absent actor.
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double) {
        const double value = team.toDouble();
        if (value == 0.0 || value == 1.0) return int(value);
    }
    return 2;
}

// A two-item list must convert to finite numbers; any other shape yields no position, which gain()
// turns into silence.
std::optional<QPointF> position_of(const QVariantMap &positions, const QString &actor) {
    const QVariant value = positions.value(actor);
    if (value.typeId() == QMetaType::QPointF) return value.toPointF();
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList pair = value.toList();
        if (pair.size() == 2) {
            bool x_ok = false, y_ok = false;
            const double x = pair[0].toDouble(&x_ok), y = pair[1].toDouble(&y_ok);
            if (x_ok && y_ok && std::isfinite(x) && std::isfinite(y)) return QPointF(x, y);
        }
    }
    return std::nullopt;
}

}  // namespace

QString VoicePolicy::scope_title(const QString &scope) {
    if (scope == QLatin1String("all")) return QStringLiteral("Tüm oyuncular");
    if (scope == QLatin1String("team")) return QStringLiteral("Takım");
    if (scope == QLatin1String("nearby")) return QStringLiteral("Yakınlık · 14 metre");
    return QStringLiteral("Kapalı");
}

bool VoicePolicy::room_allowed(const QVariantMap &view) {
    if (view.isEmpty()) return false;
    const QVariant mark = view.value(QStringLiteral("matchmaking"));
    // Only a real bool true marks matchmaking; a 1 or the text "true" leaves the view unmarked.
    const bool matchmaking = mark.typeId() == QMetaType::Bool && mark.toBool();
    if (!matchmaking) return true;
    const QVariant party = view.value(QStringLiteral("party_voice"));
    return party.typeId() == QMetaType::QString && hex_digits(party.toString(), PARTY_VOICE_DIGITS);
}

double VoicePolicy::gain(const QString &scope, const QString &listener, const QString &speaker,
                         const QVariantMap &members, const QVariantMap &positions, bool in_match) {
    // These checks precede the match test, so they hold outside a match too.
    if (scope == QLatin1String("off") || listener == speaker || !members.contains(listener) ||
        !members.contains(speaker)) {
        return 0.0;
    }
    // Outside a match, "team" and "nearby" also give full gain.
    if (!in_match || scope == QLatin1String("all")) return 1.0;
    const int listener_team = team_of(members, listener);
    const int speaker_team = team_of(members, speaker);
    if (scope == QLatin1String("team")) return listener_team == speaker_team ? 1.0 : 0.0;
    // Spectators hear each other at full gain whatever the distance, and never exchange sound with
    // players.
    if (listener_team == 2 || speaker_team == 2) return listener_team == speaker_team ? 1.0 : 0.0;
    const std::optional<QPointF> a = position_of(positions, listener);
    const std::optional<QPointF> b = position_of(positions, speaker);
    if (!a || !b) return 0.0;
    const double distance = std::hypot(a->x() - b->x(), a->y() - b->y());
    // At distance 8.5 the fade is 5.5 / 11 = 0.5, so the gain is 0.5; at 20 the fade exceeds 1 and
    // the clamp gives 0.
    const double fade = std::max(0.0, distance - FULL_GAIN_RADIUS) / (RANGE - FULL_GAIN_RADIUS);
    return std::clamp(1.0 - fade, 0.0, 1.0);
}

}  // namespace kovrat
