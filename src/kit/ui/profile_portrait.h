#pragma once

#include "kit/ui/skin_preview.h"

#include <QStringList>
#include <QVariantMap>

namespace kovrat {

// A player's framed profile picture: the avatar (a portrait or a disc face) inside a circular metal ring
// whose tier shows the player's standing; from a size up, a shield mount with wings and a gem behind it.
// `disk_skin` holds the avatar id. Never animated.
class ProfilePortrait : public SkinPreview {
    Q_OBJECT

public:
    static const QStringList FRAME_IDS;
    static const QStringList FRAME_NAMES;
    static const QList<QColor> FRAME_METALS;
    static inline const QColor BACKING{0x0a, 0x17, 0x22};
    // Below this ring radius only the ring is drawn.
    static constexpr double MOUNT_MIN_RADIUS = 22.0;

    explicit ProfilePortrait(const RemoteMarket &market, QWidget *parent = nullptr);

    QString frame_id() const { return frame; }
    void set_frame_id(const QString &id);
    // Drawn straight onto the parent's background, without the dark backing.
    bool integrated = false;

    static int frame_level(const QString &id);
    static QString frame_name(const QString &id);
    static QString equipped_frame(const QVariantMap &card);

    void draw(Canvas &canvas) const override;

protected:
    void _enter() override;

private:
    void _draw_mount(Canvas &canvas, QPointF c, double r, const QColor &metal, int level) const;
    void _draw_ring(Canvas &canvas, QPointF c, double r, const QColor &metal) const;
    void _draw_avatar(Canvas &canvas, QPointF c, double r, const QColor &metal) const;

    QString frame = QStringLiteral("starter");
};

}  // namespace kovrat
