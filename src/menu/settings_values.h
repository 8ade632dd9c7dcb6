#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

// The 28 settings that travel between the main controller and the settings screen, as one record in the
// screen's display units (percent for volumes and rear opacity, thousandths for the camera sensitivity), and
// their stored form in the "settings" section of the settings file.
//
// Every value is made valid on the way in and on the way out: a wrong type or an unusable number takes the key's
// default, a number outside the key's range is clamped to it. Nothing here reads or writes a file.
class SettingsValues {
public:
    enum class Control { TOGGLE, CHOICE, SLIDER, NONE };

    struct Key {
        QString key;
        QString category;  // the settings screen's category title
        Control control;
        QString node;    // the control's node name; empty for the two connection keys
        double minimum;  // display range and step of a slider (and the clamp range of every number)
        double maximum;
        double step;
        double scale;    // display value = stored value × scale
        QString suffix;  // a slider's unit as the screen shows it
    };

    // The 28 keys, in the record's order.
    static const QStringList KEYS;
    // The six category titles, in the screen's order.
    static const QStringList CATEGORIES;
    // The choices of "RenderQuality" and "FrameRate".
    static const QList<double> RENDER_SCALES;
    static const QList<qint64> FRAME_RATES;

    static const QList<Key> &table();
    // The row of `key`; nullptr for a key outside the record.
    static const Key *find(const QString &key);

    // The record as shown when nothing was ever saved.
    static QVariantMap defaults();
    static QVariant default_value(const QString &key);

    // One display value made valid; an invalid QVariant for a key outside the record.
    static QVariant repaired(const QString &key, const QVariant &value);
    // Exactly the 28 keys, each repaired; a missing key takes its default, keys outside the record are dropped.
    static QVariantMap repaired(const QVariantMap &values);

    // The stored form of one display value (repaired first); an invalid QVariant for a key outside the record.
    static QVariant to_stored(const QString &key, const QVariant &value);
    // The stored form of every key of the record found in `values`; keys outside the record are dropped.
    static QVariantMap to_stored(const QVariantMap &values);

    // One stored value read back in display units and repaired as on start-up.
    static QVariant from_stored(const QString &key, const QVariant &stored);
    // The record from the content of a "settings" section. A missing key keeps its default; "practice_angle"
    // stands in for a missing "overview_angle"; the four practice keys are read only when
    // "practice_tuning_revision" is at least 1; the connection keys always hold the built-in server.
    static QVariantMap from_stored(const QVariantMap &section);

    // One practice-tuning value: a finite number clamped to the key's range, else `fallback`, which is also the
    // answer for a key that is not one of the four.
    static double practice_setting(const QString &key, const QVariant &value, double fallback);

    // The stored keys that a settings save writes beside the record.
    static constexpr qint64 PRACTICE_TUNING_REVISION = 1;
    static constexpr qint64 ONLINE_DEFAULTS_REVISION = 2;
    static constexpr qint64 OFFICIAL_ENDPOINT_REVISION = 3;
};

}  // namespace kovrat
