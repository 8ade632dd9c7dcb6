#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QFrame;

namespace kovrat {

// The in-match pause menu: a full-screen shade with one centred card rebuilt for the menu page, the controls
// help or the leave confirmation. In a dedicated-server room administered by the local player it also asks
// to pause or resume the match and, while paused, to move spectators into a team. It only reports intents;
// the server checks every right.
class MatchMenu : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype NAME_LENGTH = 24;

    explicit MatchMenu(QWidget *parent = nullptr);

    QString page = QStringLiteral("menu");
    bool practice = false;
    bool online = false;
    bool room_admin = false;
    bool room_paused = false;
    // Spectators in the order they came into the room: (actor id, name cut to 24 characters).
    QList<QPair<QString, QString>> room_spectators;

    void open(const QString &value = QStringLiteral("menu"));
    void close();
    // The back key: false when hidden; the menu page closes, any other page returns to the menu page.
    bool back();
    void configure_room(const QVariantMap &view, const QString &local_actor);

signals:
    void leave_confirmed();
    void settings_requested();
    void pause_requested(bool paused);
    void restore_requested(const QString &actor, int team);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _rebuild();
    void _text_row(const QString &text, int pixel_size, const QColor &color);
    void _button(const QString &text, const QString &name, std::function<void()> action, bool primary = false);
    void _menu_page();

    QFrame *card = nullptr;
    QVBoxLayout *column = nullptr;
};

}  // namespace kovrat
