#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace kovrat {

// The card of one mission group (daily or weekly) on the shop's missions tab: the group's percent, a
// milestone track with the rewards along the way, one row per mission and the group's reset time. It shows
// what the server's activity reply says and reports nothing.
class MissionProgressView : public QWidget {
    Q_OBJECT

public:
    static constexpr int TRACK_HEIGHT = 76;

    explicit MissionProgressView(QWidget *parent = nullptr);

    // The group's "percent" when the reply gives one, else the mean completion of its missions (a mission
    // past its target counts past 1).
    static qint64 percent_of(const QVariantList &missions, const QVariantMap &progress);
    // "+<coins>" for a numeric reward, "Sandık" for anything else.
    static QString prize_text(const QVariant &reward);
    // The chip of a milestone: its percent, then the prize, ticked once earned.
    static QString chip_text(const QVariantMap &milestone);
    static QString task_text(const QString &metric);

    // Builds the whole card once: "daily", or anything else for weekly.
    void configure(const QString &kind, const QVariantList &missions, const QVariantMap &progress);

    QLabel *percent_label = nullptr;
    QProgressBar *bar = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build_track(QWidget *track, const QVariantList &milestones, qint64 percent);
    void _build_mission(const QVariantMap &mission);
    void _place_markers();

    QWidget *track = nullptr;
    // Each marker and chip with its fraction of the track's width.
    QList<std::pair<QWidget *, double>> markers;
    QList<std::pair<QWidget *, double>> chips;
    QColor tone;
};

}  // namespace kovrat
