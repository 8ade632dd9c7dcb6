#pragma once

#include <QWidget>

class QLabel;

namespace kovrat {

// The first-run page: a greeting and three ways to begin (guest, e-mail registration, Google sign-in) plus the
// two legal texts. It keeps no state: each choice is a signal, and the shell writes its messages into `status`.
class WelcomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeScreen(QWidget *parent = nullptr);

    // The shell's message line, plain text; set_status writes it and shows it exactly while it holds text.
    QLabel *status = nullptr;
    void set_status(const QString &text);

signals:
    void guest_requested();
    void registration_requested();
    void google_requested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_build_intro(QWidget *parent);
    QWidget *_build_panel(QWidget *parent);
};

}  // namespace kovrat
