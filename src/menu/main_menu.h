#pragma once

#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovrat {

class ArenaBackdrop;
class FeaturedDisc;
class ProfilePortrait;
class RemoteMarket;

// The home screen: the player's header (level, avatar, name, experience, balances, account, notifications and
// settings), the release notice, the nickname prompt, the title with the announcement and two shortcut tiles, the
// message line, the dock with the Play button and the footer, over the night arena with the featured disc.
//
// It calls no service: each intent leaves as an argument-less signal, and the shell feeds state back through the
// setters. It has no compact form: the whole layout shrinks by one factor to fit (reflow).
class MainMenu : public QWidget {
    Q_OBJECT

public:
    static constexpr QPointF PLATFORM_SURFACE{1065.0, 577.0};
    static constexpr qsizetype NAME_LENGTH = 24;

    // Shows the player's cosmetics as `market` (which must outlive it) describes them.
    explicit MainMenu(const RemoteMarket &market, QWidget *parent = nullptr);
    ~MainMenu() override;

    // Builds the whole screen; the name field starts with `player_name` when it passes the display-name check.
    // The team size and bot difficulty are the shell's and change nothing here.
    void configure(const QString &player_name, int team_size = 1, int difficulty = 1);

    void set_account(const QVariantMap &account, const QString &skin);
    void set_profile_card(const QVariantMap &card);
    void set_balance(const QVariantMap &value);
    void set_notifications(int count);
    void set_party(int count);
    // Takes the shell's release check: anything with state() and status_text() and a State holding AVAILABLE and
    // REQUIRED. The banner shows for an offered or required update; Play is disabled for a required one.
    template <class Check>
    void show_release(const Check &checker) {
        const auto state = checker.state();
        show_release_state(state == Check::State::AVAILABLE || state == Check::State::REQUIRED,
                           state == Check::State::REQUIRED, checker.status_text());
    }
    void show_release_state(bool offered, bool required, const QString &text);

    void queue_reflow();
    void reflow();
    double layout_scale() const { return factor; }

    // Public to the shell.
    QLineEdit *name_field = nullptr;
    QPushButton *name_button = nullptr;
    QWidget *nickname_guide = nullptr;
    QLabel *status_label = nullptr;

    QPushButton *online_button = nullptr;
    QPushButton *settings_button = nullptr;
    QWidget *update_banner = nullptr;
    QLabel *update_text = nullptr;
    QPushButton *update_button = nullptr;
    QPushButton *notification_button = nullptr;
    QLabel *coin_label = nullptr;
    QLabel *heart_label = nullptr;
    QPushButton *party_button = nullptr;
    QPushButton *account_button = nullptr;
    QLabel *profile_level = nullptr;
    QWidget *profile_progress = nullptr;
    QPushButton *profile_avatar_button = nullptr;
    ProfilePortrait *profile_avatar = nullptr;
    QWidget *layout_margin = nullptr;
    bool reflow_pending = false;
    FeaturedDisc *featured = nullptr;

signals:
    void online_requested();
    void settings_requested();
    void collection_requested();
    void inventory_requested();
    void market_requested();
    void disk_wallet_requested();
    void heart_wallet_requested();
    void missions_requested();
    void friends_requested();
    void clubs_requested();
    void profile_requested();
    void nickname_requested();
    void party_requested();
    void notifications_requested();
    void access_requested();
    void updates_requested();
    void download_requested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build_header(QWidget *column);
    void _build_profile(QWidget *header);
    void _build_header_actions(QWidget *header);
    void _build_banner(QWidget *column);
    void _build_guide(QWidget *column);
    void _build_body(QWidget *column);
    void _build_dock(QWidget *column);
    void _build_footer(QWidget *column);
    void _place_play();
    void _apply_scale(double scale);
    QLabel *_wallet_shortcut(QWidget *header, bool premium);
    QPushButton *_illustrated_shortcut(const QString &title, const QString &art, const char *node, QWidget *parent);

    ArenaBackdrop *backdrop = nullptr;
    QWidget *play_slot = nullptr;
    double factor = 1.0;
    bool freeing = false;
    const RemoteMarket &_market;
};

}  // namespace kovrat
