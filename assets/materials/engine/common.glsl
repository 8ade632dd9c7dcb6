// Shared by every engine program: the per-frame block, colour-space helpers and the material interface.
layout(std140) uniform EngineFrame {
    mat4 engine_view;
    mat4 engine_projection;
    mat4 engine_view_projection;
    mat4 engine_inverse_view;
    mat4 engine_inverse_projection;
    vec4 engine_camera_position;
    vec4 engine_ambient;           // rgb: linear ambient light
    vec4 engine_sun_direction;     // xyz: toward the light; w: 1 when there is a directional light
    vec4 engine_sun_color;         // rgb: linear colour times energy; w: specular amount
    vec4 engine_shadow;            // x: shadows on; y: opacity; z: filter radius in texels; w: cascades
    vec4 engine_shadow_splits;     // x: end of the first cascade; y: end of the last; z: fade start; w: atlas texel width in uv
    vec4 engine_shadow_texel;      // x, y: world size of one shadow-map texel in each cascade
    mat4 engine_shadow_matrix[2];
    vec4 engine_light_position[4]; // xyz; w: range
    vec4 engine_light_direction[4];// xyz: the way the light travels; w: cosine of the cone edge (-2: point light)
    vec4 engine_light_color[4];    // rgb: linear colour times energy; w: specular amount
    vec4 engine_light_falloff[4];  // x: angular exponent; y: distance exponent
    vec4 engine_counts;            // x: number of local lights
    vec4 engine_viewport;          // xy: target size in pixels; zw: their inverses
};

vec3 srgb_to_linear(vec3 c) {
    // The sRGB curve, continued above 1.0 for bright shades.
    vec3 low = c / 12.92;
    vec3 high = pow((max(c, vec3(0.0)) + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
}

vec4 srgb_to_linear(vec4 c) { return vec4(srgb_to_linear(c.rgb), c.a); }

vec3 linear_to_srgb(vec3 c) {
    c = max(c, vec3(0.0));
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.0031308))));
}

vec3 engine_camera_right() { return engine_inverse_view[0].xyz; }
vec3 engine_camera_up() { return engine_inverse_view[1].xyz; }
vec3 engine_camera_back() { return engine_inverse_view[2].xyz; }

// What a material's vertex stage may change. Positions and normals are in the mesh's own space; a stage that
// places the vertex in world space itself sets world_position, world_normal and world_set.
struct MaterialVertex {
    vec3 position;
    vec3 normal;
    vec2 uv;
    vec2 uv2;
    vec4 color;           // vertex colour, linear
    vec4 instance_color;  // instance colour, linear (white when not instanced)
    vec4 custom;          // instance custom value, as given
    vec4 tangent;
    mat4 model;           // mesh space to world space
    vec3 world_position;
    vec3 world_normal;
    bool world_set;
};

// What a material's fragment stage reads (inputs) and writes (outputs). Colours are linear.
struct MaterialSurface {
    // inputs
    vec3 world_position;
    vec2 uv;
    vec2 uv2;
    vec4 color;           // vertex colour times instance colour
    vec4 custom;
    vec3 view_direction;  // from the surface toward the camera
    bool front_facing;
    // outputs
    vec3 normal;          // world space, starts as the interpolated normal
    vec3 albedo;
    float alpha;
    vec3 emission;
    float roughness;
    float metallic;
    float specular;
    bool unshaded;
};
