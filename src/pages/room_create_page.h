#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QPointer>
#include <QVariantMap>
#include <functional>


namespace kovrat {

class CosmeticCatalog;
class PlayModeArt;
class RemoteMarket;
class RoomFieldPreview;

// The room creation form ("create"): stadium, pitch size, ball, gameplay, name, team size, access with its
// password, match length and goal limit, each gameplay locking or reshaping some of them. "Odayı aç" checks
// the form and asks for the room with room_settings(); nothing is sent from here.
class RoomCreatePage : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_NAME = 40;
    static constexpr int MAX_PASSWORD = 64;
    static constexpr int MIN_PASSWORD = 4;
    static inline const QList<int> MINUTES{1, 3, 5, 10, 15};
    static inline const QList<int> GOALS{3, 5, 7, 10, 15};

    struct Inputs {
        QString gameplay = QStringLiteral("classic");
        QString display_name = QStringLiteral("Oyuncu");
        qint64 team_size = 1;
        QString arena = QStringLiteral("classic");  // the player's stadium and ball styles
        QString ball = QStringLiteral("classic");
        // Whether the player owns a style (kind "arena" or "ball"); none: only the classic ones.
        std::function<bool(const QString &kind, const QString &id)> owns;
    };

    RoomCreatePage(const Inputs &inputs, const RemoteMarket &market, const CosmeticCatalog &catalog,
                   const PageKit &kit, const PageKit::Frame &frame);

    // The RoomOptions of the current choices, keys in the wire order (the map itself sorts them).
    QVariantMap room_settings() const;
    static const QStringList &option_order();
    // Refills the two style pickers keeping their choices (after a wallet change).
    void refresh_style_choices(std::function<bool(const QString &, const QString &)> owns);
    // Presses "Odayı aç".
    void submit();

    QComboBox *arena() const { return arena_picker; }
    QComboBox *field_size() const { return field_picker; }
    QComboBox *ball() const { return ball_picker; }
    QComboBox *gameplay() const { return gameplay_picker; }
    QLineEdit *name() const { return name_field; }
    QComboBox *team_size() const { return size_picker; }
    QComboBox *visibility() const { return visibility_picker; }
    QLineEdit *password() const { return password_field; }
    QComboBox *minutes() const { return minutes_picker; }
    QComboBox *goals() const { return goals_picker; }
    QString field_line() const;

signals:
    void create_requested(const QVariantMap &options);
    void status(const QString &text);

private:
    void _fill_styles(QComboBox *picker, const QString &kind, const QString &preferred);
    void _gameplay_changed();
    void _access_changed();
    void _redraw();
    static void _enable_item(QComboBox *picker, int index, bool enabled);
    static bool _item_enabled(const QComboBox *picker, int index);

    const CosmeticCatalog &catalog;
    std::function<bool(const QString &, const QString &)> owns;
    QPointer<QComboBox> arena_picker;
    QPointer<QComboBox> field_picker;
    QPointer<QComboBox> ball_picker;
    QPointer<QComboBox> gameplay_picker;
    QPointer<QLineEdit> name_field;
    QPointer<QComboBox> size_picker;
    QPointer<QComboBox> visibility_picker;
    QPointer<QLineEdit> password_field;
    QPointer<QComboBox> minutes_picker;
    QPointer<QComboBox> goals_picker;
    QPointer<QLabel> dimensions;
    QPointer<QLabel> description;
    QPointer<QLabel> access_note;
    QPointer<PlayModeArt> art;
    QPointer<RoomFieldPreview> preview;
};

}  // namespace kovrat
