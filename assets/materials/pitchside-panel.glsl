// The padded inner face of a long wall: panel_count panels of the base colour split by thin accent seams,
// lighter toward their top edge.
uniform vec3 base_color;
uniform vec3 accent;
uniform sampler2D grain;
uniform float panel_count;

@fragment
void material_fragment(inout MaterialSurface s) {
    // The quad's U runs 0..1 along the wall, its V from the top edge (0) down to the foot (1).
    float along = fract(s.uv.x * max(panel_count, 1.0));
    float seam = step(along, 0.015) + step(0.985, along);
    float g = texture(grain, s.uv * vec2(panel_count, 1.0) * 2.0).r;
    vec3 panel = base_color * (1.1 - 0.25 * s.uv.y) * (0.92 + 0.16 * g);
    s.albedo = mix(panel, accent, clamp(seam, 0.0, 1.0) * 0.8);
    s.roughness = 0.7;
}
