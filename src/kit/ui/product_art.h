#pragma once

#include "kit/ui/skin_preview.h"

namespace kovrat {

// A market product's picture: the pre-rendered image when one is given, a placeholder while one is on its
// way, and otherwise the drawn preview framed by an accent glow and a pedestal (or a floor shadow on a
// platform), discs tilted into perspective. A flag disc is shown plain, without glow or pedestal.
class ProductArt : public SkinPreview {
    Q_OBJECT

public:
    static inline const QColor DEFAULT_ACCENT{0x7c, 0xc9, 0xdd};

    explicit ProductArt(const RemoteMarket &market, QWidget *parent = nullptr);

    bool hero = false;
    bool on_platform = false;
    QImage render_art;
    bool waiting_for_art = false;

    // The accent the glow is made for.
    QColor accent() const;
    // The glow texture and the colour it was made for; rebuilt only when the accent changes.
    const QImage &glow() const { return glow_image; }
    QColor glow_color() const { return glow_for; }

    void draw(Canvas &canvas) const override;

    // Glow textures made so far by every product picture (a redraw with an unchanged accent makes none).
    static int glows_made();
    // Still pictures are painted from a program-wide cache of finished drawings, keyed by everything the
    // drawing reads, at most PICTURE_CACHE_BYTES of them (the least recently painted go first). Pictures
    // drawn into it so far:
    static int pictures_drawn();
    static constexpr qsizetype PICTURE_CACHE_BYTES = 16 * 1024 * 1024;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh_glow(const QColor &accent) const;
    void _draw_framed(Canvas &canvas) const;
    QString _picture_key(const QSize &pixels) const;

    mutable QImage glow_image;
    mutable QColor glow_for;
};

}  // namespace kovrat
