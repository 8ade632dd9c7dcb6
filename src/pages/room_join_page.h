#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QLineEdit>
#include <QPointer>


namespace kovrat {

// The two small pages that join a room the list alone cannot open: by the code a friend shared
// ("room-code") or with the password of a password room ("room-password"). Each press of "Katıl" asks for
// one join; the admission and every refusal come back through the lobby events, and the typed text stays.
class RoomJoinPage : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_CODE = 128;
    // The longest password a room can be given: longer text could never match.
    static constexpr int MAX_PASSWORD = 64;

    enum class Kind { Code, Password };

    // `room` is the password room's id (unused for the code page).
    RoomJoinPage(Kind kind, const QString &room, const PageKit &kit, const PageKit::Frame &frame);

    QLineEdit *field() const { return input; }
    // Presses "Katıl".
    void submit();

signals:
    void join_requested(const QString &room, const QString &password);
    void status(const QString &text);

private:
    Kind kind;
    QString room;
    QPointer<QLineEdit> input;
};

}  // namespace kovrat
