#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace kovrat {

class WeeklyCupClient;

// The body of the cup page: the current cup of the chosen format (players 1v1 or teams 3v3, or the test cups),
// its schedule, phase and entries, the player's registration, its current match with the check-in countdown,
// and the whole bracket. It sends the player's register, withdraw and check-in requests itself, through the cup
// client; the one intent it reports is the wish for the party page. Times are shown in Turkish time.
class WeeklyCupPanel : public QWidget {
    Q_OBJECT

public:
    explicit WeeklyCupPanel(QWidget *parent = nullptr);
    ~WeeklyCupPanel() override;

    void configure(WeeklyCupClient *client, const QString &appearance);
    void render();
    void update_clock();
    // The per-frame check: the clock texts follow the server's second.
    void tick();

    int selected() const { return format; }
    bool test_mode() const { return testing; }
    const QVariantMap &selected_event() const { return shown_event; }
    const QVariantMap &current_game() const { return game; }
    QPushButton *submit_button() const { return submit; }
    QLabel *countdown_label() const { return countdown; }
    QLabel *note_label() const { return note; }
    QPushButton *test_toggle() const { return test_tab; }

    // The label texts of the body, in order (for the screen's tests and its accessibility reader).
    QStringList texts() const;
    static QString phase_label(const QString &phase);
    static QString status_label(const QVariantMap &match);

signals:
    void group_requested();

private:
    QLabel *_text(const QString &value, QWidget *parent, int font_size = 20, bool accent = false);
    QPushButton *_button(const QString &text, QWidget *parent, const std::function<void()> &pressed);
    void _bracket(const QVariantMap &event);
    void _leave();

    QPointer<WeeklyCupClient> service;
    int format = 1;
    QString skin = QStringLiteral("plain");
    QWidget *body = nullptr;
    QVBoxLayout *body_layout = nullptr;
    QPointer<QLabel> note;
    QPointer<QPushButton> submit;
    QVariantMap shown_event;
    QVariantMap upcoming_event;
    QPointer<QLabel> countdown;
    QVariantMap game;
    qint64 second = -1;
    bool testing = false;
    QPushButton *test_tab = nullptr;
    QTimer *frames;
    QMetaObject::Connection changed_link;
};

}  // namespace kovrat
