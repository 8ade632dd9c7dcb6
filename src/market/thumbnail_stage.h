#pragma once

#include <QImage>
#include <QString>

namespace kovrat {

// What the market's thumbnail batch needs of the hidden showroom it renders with: pose a product still and
// ask for one render, hand back the rendered picture, and go idle between batches.
class ThumbnailStage {
public:
    virtual ~ThumbnailStage() = default;
    // Poses `id` of `kind` at a still moment and asks for one render.
    virtual void pose(const QString &kind, const QString &id) = 0;
    // Whether the render asked for by the last pose has been drawn.
    virtual bool drawn() const = 0;
    // The last rendered picture; null when nothing could be rendered.
    virtual QImage picture() const = 0;
    // Hidden, with no rendering, until the next pose.
    virtual void rest() = 0;
};

}  // namespace kovrat
