#pragma once

#include <QLabel>
#include <QVariantMap>
#include <QWidget>

class QProgressBar;

namespace kovrat {

class ProgressSurface;

// The player's experience: "xp / next_xp XP" over a thin metal bar, and the round level medallion made by
// badge(). Both take the account's experience record and hide for an empty one.
class ProfileProgress : public QWidget {
    Q_OBJECT

public:
    static inline const QColor VALUE_COLOR{0xe8, 0xd4, 0xa0};
    static inline const QColor BADGE_TEXT{0xff, 0xf0, 0xc6};
    static inline const QColor OUTLINE{0x09, 0x12, 0x1b};

    explicit ProfileProgress(QWidget *parent = nullptr);

    QLabel *value_label = nullptr;
    QProgressBar *meter = nullptr;
    ProgressSurface *meter_finish = nullptr;

    void show_experience(const QVariantMap &experience);

    // A hidden medallion label "ProfileLevelBadge" of the diameter; the caller places it.
    static QLabel *badge(int diameter);
    static void set_level(QLabel *label, const QVariantMap &experience);
};

}  // namespace kovrat
