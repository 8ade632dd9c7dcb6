#pragma once

#include <cstdint>

namespace kovrat {

// What every material shares. Materials are shared objects (std::shared_ptr) compared by identity: two
// nodes with the very same material object can be drawn, batched and cached together.
class Material {
public:
    // Opaque objects are drawn first; alpha and additive ones after the sky, sorted back to front.
    enum class Blend { OPAQUE, ALPHA, ADDITIVE };
    // Which faces are skipped. Front faces are the ones whose corners run clockwise as seen by the camera.
    enum class Cull { BACK, NONE, FRONT };

    virtual ~Material() = default;

    Blend blend() const { return blend_mode; }
    void set_blend(Blend blend) { blend_mode = blend; }
    bool is_transparent() const { return blend_mode != Blend::OPAQUE; }
    Cull cull() const { return cull_mode; }
    void set_cull(Cull cull) { cull_mode = cull; }
    // Transparent materials never cast shadows, whatever this says.
    bool casts_shadow() const { return cast_shadow; }
    void set_casts_shadow(bool enabled) { cast_shadow = enabled; }
    bool receives_shadow() const { return receive_shadow; }
    void set_receives_shadow(bool enabled) { receive_shadow = enabled; }

protected:
    Material() = default;

private:
    Blend blend_mode = Blend::OPAQUE;
    Cull cull_mode = Cull::BACK;
    bool cast_shadow = true;
    bool receive_shadow = true;
};

}  // namespace kovrat
