#pragma once

namespace kovrat {

// How a view is drawn. `render_scale` draws the 3D picture at that fraction of the view's size and scales it
// up with bilinear filtering; `enabled_3d` false leaves only the background. With `transparent_background`
// nothing is cleared to the background colour: where nothing is drawn the picture is fully transparent.
struct RenderSettings {
    float render_scale = 1.0f;
    bool msaa = false;
    bool enabled_3d = true;
    bool transparent_background = false;
};

}  // namespace kovrat
