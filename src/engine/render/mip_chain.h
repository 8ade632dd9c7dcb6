#pragma once

#include <QImage>
#include <vector>

namespace kovrat {

// The smaller levels of a texture's mipmap pyramid, made on the processor. Building them in the driver
// (glGenerateMipmap) costs a software rasteriser a shader compile and a draw per level and per new image
// shape, which under such a driver made a match's first frame wait most of a second for its textures.
//
// Each level halves each side (never below 1) and averages the 2 x 2 texels under it (an odd last row or
// column is folded into its neighbour). Colour images are averaged as linear light, as GL does for sRGB
// textures; alpha and data images are averaged as stored.
class MipChain {
public:
    // Levels 1 to the last (1 x 1), in order; `base` is RGBA8888. Empty for a 1 x 1 or null image.
    static std::vector<QImage> build(const QImage &base, bool srgb);
    // The next smaller level of `level`.
    static QImage half(const QImage &level, bool srgb);
};

}  // namespace kovrat
