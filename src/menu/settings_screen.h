#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace kovrat {

// The full-screen settings editor over a SettingsValues record. It edits a private copy (`draft`) and reports the
// player's intent by signals; the shell converts, saves and applies. Six categories are reached from a navigation
// column, one shown at a time. Opened from a match it hides what a match forbids (in_match); during the guided
// tutorial it walks through five categories with every control locked (begin_walkthrough); leaving with unsaved
// changes asks first (request_back).
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    static const QStringList WALKTHROUGH;
    static const QStringList WALKTHROUGH_HINTS;
    static constexpr int STACK_BELOW_WIDTH = 1100;
    static constexpr int COMPACT_BELOW_HEIGHT = 650;
    static inline const QColor CAPTION_GREY{0xd6, 0xde, 0xe6};

    explicit SettingsScreen(QWidget *parent = nullptr);

    // Set before configure when the phone plugin is present: "Telefon bildirimleri" calls it with true.
    std::function<void(bool)> offer_notification_permission;

    // Normalises `values` into `draft` and `baseline` and builds the whole screen. Called once.
    void configure(const QVariantMap &values);
    void select_category(const QString &title);
    void in_match(bool online, bool free_practice = false);
    void begin_walkthrough();
    void request_back();

    static QLabel *caption(const QString &value, QWidget *parent, int font_size = 19,
                           const QColor &color = CAPTION_GREY);
    static QPushButton *action(const QString &value, QWidget *parent);

    QWidget *setting_row(const QString &title, const QString &detail, QWidget *parent);
    void toggle(const QString &title, const QString &detail, const QString &key, QWidget *parent, const QString &id);
    QSlider *slider(const QString &title, const QString &detail, const QString &key, double minimum, double maximum,
                    double step, QWidget *parent, const QString &id, const QString &suffix = QString());
    // A slider with the range, step, node name and unit of its SettingsValues key.
    QSlider *table_slider(const QString &title, const QString &detail, const QString &key, QWidget *parent);

    QVariantMap draft;
    QVariantMap baseline;
    QHash<QString, QWidget *> categories;
    QHash<QString, QPushButton *> navigation;
    QWidget *content = nullptr;
    QLabel *note = nullptr;
    QString active_category = QStringLiteral("GENEL");
    QList<QWidget *> setting_rows;
    int walkthrough_step = -1;

    QScrollArea *body_scroll = nullptr;

signals:
    void music_preview_requested(double percent);
    void crowd_preview_requested(double percent);
    void save_requested(const QVariantMap &values);
    void controls_requested(const QVariantMap &values);
    void back_requested();
    void updates_requested(const QVariantMap &values);
    void walkthrough_finished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _normalise(const QVariantMap &values);
    void _build_shell();
    QWidget *_section(const QString &title);
    void _build_general(QWidget *section);
    void _build_camera(QWidget *section);
    void _build_sound(QWidget *section);
    void _build_notifications(QWidget *section);
    void _build_connection(QWidget *section);
    void _build_training(QWidget *section);
    void _choice(const QString &title, const QString &detail, const QString &key, QWidget *parent, const QString &id,
                 const QList<std::pair<QString, QVariant>> &items);
    void _save_pressed();
    void _show_step();
    void _layout_pass();
    void _update_follow_speed();

    QWidget *shell = nullptr;
    QWidget *navigation_column = nullptr;
    QWidget *margin = nullptr;
    QPushButton *cancel_button = nullptr;
    QPushButton *save_button = nullptr;
    QHash<QString, QSlider *> sliders;
};

}  // namespace kovrat
