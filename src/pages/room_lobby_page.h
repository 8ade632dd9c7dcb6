#pragma once

#include "shell/page_kit.h"

#include <QHash>
#include <QObject>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>


namespace kovrat {

class CosmeticCatalog;
class LobbyScreen;
class RemoteMarket;

// The private room lobby ("lobby"): both teams and the spectators in the room's admission order, ready and
// start, the admin's bots, moves, admin hand-over, kicks, bans and their lifting, the room's invitations,
// chat, rules, a place for the voice controls and the player's disc skin, in five tabs. It reads the room
// view it is given and changes nothing itself: every change is a room action signal, after a confirmation
// where the action cannot be undone.
class RoomLobbyPage : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_CHAT = 180;
    static constexpr int MAX_INVITE_ID = 64;
    static constexpr int CHAT_LOG_LIMIT = 1800;
    static constexpr int MAX_BANS = 128;
    static constexpr int SPECTATOR_LIMIT = 2;
    struct Inputs {
        QString actor;          // the player's actor id
        bool dedicated = true;  // the current lobby is the game server's
        QString disk_skin = QStringLiteral("plain");
        // Whether the player owns a disc style; none: only "plain".
        std::function<bool(const QString &id)> owns_disk;
    };

    // Fills the five sections of `screen` (a configured lobby layout, which owns the page): teams, look, chat,
    // voice and room, in the layout's tab order.
    RoomLobbyPage(const Inputs &inputs, const RemoteMarket &market, const CosmeticCatalog &catalog,
                  const PageKit &kit, LobbyScreen *screen);

    // Rebuilds the teams, the rules line, the ready and start buttons and the hint; nothing without "members".
    void render_members(const QVariantMap &view, bool resuming);
    // Rebuilds the ban section (shown to the admin only).
    void render_management(const QVariantList &banned);
    void append_chat(const QString &line);
    // Asks before "admin", "kick" or "ban"; nothing unless the player is the admin or while one is open.
    void confirm_member_action(const QString &actor, const QString &player_name, const QString &action);
    void confirm_leave();
    bool has_confirmation() const;
    // Shows the tab of that index (0 "Takımlar" to 4 "Oda") through the layout.
    void select_tab(int index);
    // The column of the "Ses" tab, where the voice controls go.
    QWidget *voice_area() const { return voice_column; }
    // The member ids of a view in the room's admission order ("arrival"), any others after them.
    static QStringList ordered_members(const QVariantMap &view);
    const QVariantMap &view() const { return current; }

signals:
    void action_requested(const QString &kind, const QVariantMap &data);
    void leave_confirmed();
    void inspect_requested(const QString &actor);
    void invite_friends_requested();
    void skin_chosen(const QString &skin);
    void status(const QString &text);

private:
    void _teams_tab(QVBoxLayout *column);
    void _room_tab(QVBoxLayout *column);
    void _chat_tab(QVBoxLayout *column);
    void _look_tab(QVBoxLayout *column);
    void _member(QBoxLayout *parent, const QString &actor, const QVariantMap &member, const QColor &color);
    void _send_chat();
    void _copy_code();
    bool _admin() const;

    Inputs inputs;
    const RemoteMarket &market;
    const CosmeticCatalog &catalog;
    const PageKit &kit;
    QWidget *root = nullptr;
    QVariantMap current;
    bool resuming = false;
    QPointer<LobbyScreen> screen;
    QPointer<QLabel> room_name;
    QPointer<QLabel> summary;
    QVBoxLayout *member_list = nullptr;
    QPointer<QPushButton> ready_button;
    QPointer<QPushButton> start_button;
    QPointer<QLabel> hint;
    QPointer<QPlainTextEdit> chat_log;
    QPointer<QLineEdit> chat_field;
    QPointer<QLineEdit> invite_field;
    QPointer<QLabel> code_line;
    QPointer<QLabel> room_line;
    QPointer<QLabel> gameplay_line;
    QPointer<QComboBox> skin_picker;
    QWidget *management_holder = nullptr;
    QVBoxLayout *management_list = nullptr;
    QWidget *voice_column = nullptr;
    QString chat_text;
};

}  // namespace kovrat
