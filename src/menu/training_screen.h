#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace kovrat {

// The content of the two offline training pages, built into a column of a page shell that the controller has
// already set up: the training hub (free practice, a bot match, the way to the record drills) and the record
// drills with the player's best times. It starts nothing itself: every button calls what the controller handed in.
class TrainingScreen {
public:
    using Free = std::function<void()>;
    using Bots = std::function<void(int team_size, int difficulty)>;
    using Records = std::function<void()>;
    using Launch = std::function<void(const QString &drill)>;

    static constexpr int MAX_TEAM_SIZE = 5;

    // The hub. `team_size` (1 to 5) and `difficulty` (clamped to 0 to 3) preselect the bot-match choices; without
    // `records` the way to the drills is left out.
    static void populate(QWidget *parent, int team_size, int difficulty, const Free &free, const Bots &bots,
                         const Records &records = {});
    // One card per drill ("shot", "dribble", "pass"), with the best time of `records` (drill → ticks; 0 or less,
    // or anything that is not a whole number, means no record yet).
    static void populate_records(QWidget *parent, const QVariantMap &records, const Launch &launch);
    // A framed card with its eyebrow, title and detail; returns the card's column for further content.
    static QWidget *card(QWidget *parent, const QString &eyebrow, const QString &title, const QString &detail);

    // "Rekor 2,08 sn" for a best of 125 ticks, "İlk deneme" without one.
    static QString record_text(const QVariant &ticks);
};

}  // namespace kovrat
