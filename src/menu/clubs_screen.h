#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The body of the clubs page: without a club the player founds one (name, colour, crest) or answers club
// invitations; a member sees the roster and can leave; the leader also invites by username and removes
// members. Unlike most screens it talks to the game server itself, one POST /club at a time, and renders the
// reply's club view once it passed a strict check. It emits no signals.
class ClubsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 16384;
    static constexpr int MAX_MEMBERS = 24;
    static constexpr int MAX_INVITES = 24;
    static constexpr int MAX_CLUB_NAME = 22;
    static constexpr int MAX_USERNAME = 24;
    static inline const QString FALLBACK = QStringLiteral("Kulüp işlemi tamamlanamadı. Yeniden dene.");
    static inline const QString SIGN_IN_FIRST = QStringLiteral("Kulüpleri görmek için hesabınla giriş yap.");

    struct Choice {
        const char *key;
        const char *caption;
    };
    static const QList<Choice> &colors();
    static const QList<Choice> &crests();
    // The text colour of a club colour (RGB hex); e2bc75 for a key outside the table.
    static QString ink(const QString &color);
    // The crest's symbol: its caption up to the first blank; "◆" for a key outside the table.
    static QString crest_symbol(const QString &crest);
    static QString error_text(const QString &code);
    // The club view check: "schema" 1, a 32-digit own account, a club of name, colour, crest, a 32-digit leader
    // among at most 24 members {"username", "account"} with 32-digit accounts, and invitations {"id" of 32
    // digits, "name", "color"}; a reply that fails it is a failed request.
    static bool valid_view(const QVariantMap &view);

    explicit ClubsScreen(QWidget *parent = nullptr);
    ~ClubsScreen() override;

    void configure(const QString &base, EOSIdentity *account_identity, std::function<void()> profile,
                   std::function<void()> sign_in);
    void send(const QVariantMap &packet);
    void render(const QVariantMap &value);
    QPushButton *action(QWidget *parent, const QString &title, std::function<void()> callback, bool primary = false);
    QWidget *section(const QString &title = QString());
    QLineEdit *field(QWidget *parent, const QString &placeholder, int limit);
    QComboBox *choices(QWidget *parent, const QList<Choice> &values);
    void confirm(const QString &question, const QVariantMap &packet);

    bool busy() const;
    QLabel *notice_label() const { return notice; }
    QWidget *body_widget() const { return body; }

private:
    void _answered(const QString &action, const HttpReply &reply);
    void _clear_body();

    QPointer<EOSIdentity> identity;
    QString origin;
    HttpRequest *request;
    QLabel *notice = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *column;
    QString asked_actor;
    QVariantMap shown;  // the view on screen, {} when none
};

}  // namespace kovrat
