// The showroom's floor: the product's tint pooled under the pedestal and fading into the dark backdrop, with
// one faint ring around the stage so the floor reads as a surface and not as a fog.
uniform vec3 tint;

@fragment
void material_fragment(inout MaterialSurface s) {
    float d = length(s.world_position.xz);
    float pool = 1.0 - smoothstep(1.2, 11.0, d);
    float ring = 1.0 - smoothstep(0.0, 0.05, abs(d - 2.35));
    vec3 base = tint * (0.18 + 0.82 * pool);
    s.albedo = base + tint * ring * 0.35;
    s.roughness = 0.82;
    s.metallic = 0.0;
    s.specular = 0.25;
}
