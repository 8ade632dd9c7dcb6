// The grained surface of the stadium's concrete, metal, fabric, paving and bowl parts: a tint over a
// world-projected grain, each finish with its own grain scale, contrast and sheen.
uniform sampler2D grain;
uniform vec3 tint;
uniform int finish;        // 0 concrete, 1 metal, 2 fabric, 3 paving, 4 bowl
uniform bool vertex_tint;  // also multiply by the vertex or instance colour

@fragment
void material_fragment(inout MaterialSurface s) {
    float scale = finish == 1 ? 0.9 : (finish == 2 ? 2.6 : (finish == 3 ? 0.55 : 0.35));
    vec3 n = abs(normalize(s.normal));
    vec3 p = s.world_position * scale;
    // The grain of the axis the surface faces most: one lookup, whose level of detail comes from how that
    // projection changes across the pixel (what the lookup of that projection alone would find). Three
    // lookups chosen between would all be paid for where a rasteriser runs every side of a branch.
    bool along_x = n.x > n.y && n.x > n.z;
    bool along_y = !along_x && n.y > n.z;
    vec3 dx = dFdx(p);
    vec3 dy = dFdy(p);
    vec2 uv = along_x ? p.zy : (along_y ? p.xz : p.xy);
    vec2 uv_dx = along_x ? dx.zy : (along_y ? dx.xz : dx.xy);
    vec2 uv_dy = along_x ? dy.zy : (along_y ? dy.xz : dy.xy);
    float g = textureGrad(grain, uv, uv_dx, uv_dy).r;
    float contrast = finish == 1 ? 0.12 : (finish == 3 ? 0.3 : 0.2);
    vec3 albedo = tint * (1.0 - contrast + contrast * 2.0 * g);
    if (finish == 3) {
        // Paving: dark joints every metre.
        vec2 cell = fract(s.world_position.xz);
        float joint = step(0.96, max(cell.x, cell.y));
        albedo *= 1.0 - 0.35 * joint;
    }
    if (vertex_tint) {
        albedo *= s.color.rgb;
    }
    s.albedo = albedo;
    s.roughness = finish == 1 ? 0.38 : (finish == 2 ? 0.95 : 0.85);
    s.metallic = finish == 1 ? 0.55 : 0.0;
    s.specular = finish == 1 ? 0.6 : 0.3;
}
