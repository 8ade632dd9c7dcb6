#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace kovrat {

class PlayModeArt;

// "MOD SEÇ": the player picks how to play from a family of play modes ("main", "fun" or "custom") in a
// horizontal carousel of cards under a large hero portrait. The screen never decides what a mode does: it reports
// the choice by signal and the shell starts the flow.
//
// The carousel is driven by its own gestures: a drag past 12 px moves the cards with the finger and snaps to the
// nearest card on release (a flick of more than 60 px that would land on the same card moves one); a press that
// moved less than 16 px is a tap on the card under it; a second finger is ignored.
class ModeSelectionScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr double GAP = 14.0;
    static constexpr double DRAG_START = 12.0;
    static constexpr double FLICK = 60.0;
    static constexpr double TAP = 16.0;
    static constexpr int COMPACT_HEIGHT = 600;
    static constexpr int MOUSE = -2;
    static constexpr int NO_POINTER = -1;

    explicit ModeSelectionScreen(QWidget *parent = nullptr);
    ~ModeSelectionScreen() override;

    // Keeps copies of the entries (at least one), shows the try-with-bots button when `entertainment`, and selects
    // the entry whose "id" is `initial` (the first when none is). The widgets are built when the screen is first
    // shown (or by build()), after the shell has set `family`.
    void configure(const QVariantList &values, bool entertainment = false, const QString &initial = QString());
    void build();

    void select_entry(int index, bool animate = true);
    void layout_hero();
    void layout_strip();
    void stop_snap();
    void begin_drag(QPointF point, int id);
    void move_drag(QPointF point, int id);
    void end_drag(QPointF point, int id);
    // Cancels any gesture (focus lost, app paused) and re-selects the current entry without animation.
    void cancel_gesture();

    double scroll_offset() const { return offset; }
    void set_scroll_offset(double value);
    double card_width() const;
    double pitch() const { return card_width() + GAP; }
    bool gallery() const { return family != QLatin1String("main"); }
    bool compact() const { return height() < COMPACT_HEIGHT; }
    bool snapping() const;

    QVariantList entries;
    int selected = 0;
    bool fun = false;
    QString family = QStringLiteral("main");

    // Gesture state.
    int pointer = NO_POINTER;
    QPointF pressed_at;
    double starting_scroll = 0.0;
    bool dragging = false;

    QList<QPushButton *> cards;
    QWidget *strip = nullptr;
    QWidget *track = nullptr;
    PlayModeArt *artwork = nullptr;
    QWidget *hero = nullptr;
    QWidget *info = nullptr;
    QLabel *hero_title = nullptr;
    QLabel *hero_detail = nullptr;
    QLabel *heading = nullptr;
    QLabel *count = nullptr;
    QPushButton *launch = nullptr;
    QPushButton *try_bot = nullptr;

signals:
    void back_requested();
    void selection_changed(const QString &id);
    void launch_requested(const QString &id);
    void bot_requested(const QString &id);
    void family_requested(const QString &group);
    void guide_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _build_header(QWidget *column);
    void _build_hero(QWidget *column);
    void _build_selector(QWidget *column);
    void _build_footer(QWidget *column);
    void _build_families(QWidget *column);
    bool _strip_input(QEvent *event);
    void _layout_cards();
    QString _entry_text(int index, const char *key) const;
    double _max_offset() const;

    QVariantAnimation *snap = nullptr;
    double offset = 0.0;
    QWidget *tint = nullptr;
    bool built = false;
};

}  // namespace kovrat
