#pragma once

#include <QFrame>
#include <QString>
#include <QVariantMap>

#include <optional>

class QLabel;

namespace kovrat {

class MatchSimulation;
class PracticeRecord;

// What the score plate reads: the two score labels, the clock, the caption and the scorer line.
struct ScoreboardTexts {
    QString red;
    QString clock;
    QString blue;
    QString caption;
    QString scorer;
    bool scorer_visible = false;
};

// The score plate at the top centre of the match overlay: red score, clock, blue score, a caption naming the
// gameplay or arena, the local side and the variant's state, and the last scorer or the penalty countdown.
// Never takes pointer input.
class MatchScoreboard : public QFrame {
    Q_OBJECT

public:
    explicit MatchScoreboard(QWidget *parent = nullptr);

    QString arena_label = QStringLiteral("CLASSIC STADIUM");
    // During a timed drill: what the plate shows in place of the free-practice texts (drill_texts of the
    // running attempt, given again after every step).
    std::optional<ScoreboardTexts> drill;

    // Rewrites every label; nothing without a simulation.
    void refresh(const MatchSimulation *sim, const QString &actor, bool practice, const QVariantMap &names = {});
    // The texts refresh() would show.
    static ScoreboardTexts texts(const MatchSimulation &sim, const QString &actor, bool practice,
                                 const QVariantMap &names, const QString &arena_label);

    // A drill's plate: the attempt's time as the clock between "SÜRE" and the best time ("REKOR …", or
    // "İLK DENEME" without one), the drill's title (and ring, for the dribble) as the caption; once the
    // attempt is over, its outcome.
    static ScoreboardTexts drill_texts(const PracticeRecord &record);

    const ScoreboardTexts &shown() const { return current; }

private:
    QLabel *red = nullptr;
    QLabel *clock = nullptr;
    QLabel *blue = nullptr;
    QLabel *caption = nullptr;
    QLabel *scorer = nullptr;
    ScoreboardTexts current;
};

}  // namespace kovrat
