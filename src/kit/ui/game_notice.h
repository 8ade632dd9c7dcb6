#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kovrat {

class ConnectionSignal;

// A full-screen modal card over everything (a heading, a body text, one action button, optionally the gold
// connection-signal icon) that blocks all input beneath it until its owner hides it. Notices are layers over
// the pages of their host widget, stacked by `layer` (110 by default): the highest visible one is on top and
// takes the input.
class GameNotice : public QWidget {
    Q_OBJECT

public:
    static constexpr int DEFAULT_LAYER = 110;

    // Covers `host` (the window's root widget) from now on; hidden until present().
    explicit GameNotice(QWidget *host);

    int layer() const { return draw_order; }
    void set_layer(int value);

    // Fills the card, shows the icon only with `connection`, shows the notice and focuses the button.
    // Presenting again while shown only replaces the texts.
    void present(const QString &title, const QString &text, const QString &caption, bool connection = true);

    QWidget *overlay = nullptr;
    QLabel *heading = nullptr;
    QLabel *body = nullptr;
    QPushButton *action = nullptr;
    ConnectionSignal *icon = nullptr;

signals:
    void action_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _build();
    // Raises every notice of the host in layer order, the highest last.
    void _restack();
    QWidget *_card();

    int draw_order = DEFAULT_LAYER;
};

}  // namespace kovrat
