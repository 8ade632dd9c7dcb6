#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovrat {

// The static rules of voice chat: the four hearing scopes, which rooms allow voice at all, and the gain at which
// one speaker is heard by one listener. Nothing here keeps state.
class VoicePolicy {
public:
    // In the order of the scope picker.
    static inline const QStringList SCOPES = {QStringLiteral("all"), QStringLiteral("team"), QStringLiteral("nearby"),
                                              QStringLiteral("off")};
    // Distance in pitch units at which the "nearby" gain reaches 0, and the radius of full gain inside it.
    static constexpr double RANGE = 14.0;
    static constexpr double FULL_GAIN_RADIUS = 3.0;
    static constexpr int PARTY_VOICE_DIGITS = 24;

    static bool valid_scope(const QString &scope) { return SCOPES.contains(scope); }
    // The scope's title in the voice diagnostics report; "Kapalı" for a scope that is not listed.
    static QString scope_title(const QString &scope);

    // False for an empty view. A view not marked "matchmaking" allows voice; a matchmaking view needs the party
    // voice channel the server gives a party: exactly 24 hexadecimal digits.
    static bool room_allowed(const QVariantMap &view);

    // The gain 0..1 of `speaker` for `listener`. `members` is the room's member table (actor id to member
    // record), `positions` maps actor ids to disc positions (QPointF or a two-number list) in pitch units.
    static double gain(const QString &scope, const QString &listener, const QString &speaker,
                       const QVariantMap &members, const QVariantMap &positions, bool in_match);
};

}  // namespace kovrat
