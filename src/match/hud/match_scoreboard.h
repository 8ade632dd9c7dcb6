#pragma once

#include <QFrame>
#include <QString>
#include <QVariantMap>

class QLabel;

namespace kovrat {

class MatchSimulation;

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

    // Rewrites every label; nothing without a simulation.
    void refresh(const MatchSimulation *sim, const QString &actor, bool practice, const QVariantMap &names = {});
    // The texts refresh() would show.
    static ScoreboardTexts texts(const MatchSimulation &sim, const QString &actor, bool practice,
                                 const QVariantMap &names, const QString &arena_label);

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
