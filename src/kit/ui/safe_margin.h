#pragma once

#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kovrat {

// A margin container that keeps a page's content out of the display's cut-outs and rounded corners and,
// while a text field of `keyboard_scroll` is being edited, out from under the on-screen keyboard. Away from a
// phone (DisplayFacts without safe-area rules) the four margins are simply `base`.
//
// Margins are page (viewport) units; insets and the keyboard come in physical pixels and are converted by
// the ratio of viewport to screen size. The content goes into layout().
class SafeMargin : public QWidget {
    Q_OBJECT

public:
    static constexpr int DEFAULT_BASE = 24;
    static constexpr int WATCH_INTERVAL_MS = 500;
    // Page units that always stay visible above the keyboard.
    static constexpr double KEYBOARD_VISIBLE_MIN = 180.0;

    explicit SafeMargin(QWidget *parent = nullptr);

    int base() const { return base_margin; }
    void set_base(int value);
    QVBoxLayout *content_layout() const { return column; }
    // The margins now set, left, top, right, bottom.
    QMargins margins() const;

    // The scroll whose focused text field is kept above the keyboard.
    QPointer<QScrollArea> keyboard_scroll;
    int keyboard_bottom_applied = 0;

    static QMarginsF insets(QSizeF screen_size, QRectF safe, QSizeF viewport_size, double base);
    QMarginsF read_insets() const;
    void apply_insets();
    static int keyboard_overlap(int height, int screen_height, int window_height);
    static int keyboard_inset(double height, double physical_height, double viewport_height, double bottom);
    // Ends text entry: the field gives up focus and an on-screen keyboard is hidden.
    static void finish_entry(QWidget *input);

    QTimer *watcher() const { return watch_timer; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF _viewport_size() const;
    double _keyboard_margin(double bottom);

    int base_margin = DEFAULT_BASE;
    QVBoxLayout *column = nullptr;
    QTimer *watch_timer = nullptr;
};

}  // namespace kovrat
