// One panel set of the football: the panel colour with dark seams where the panel-centre weight (uv.x) falls
// to zero, its roughness and metallic value, brightened a little under floodlights by floodlight_gain.
uniform float floodlight_gain;
uniform vec3 panel_color;
uniform float panel_roughness;
uniform float panel_metallic;

@fragment
void material_fragment(inout MaterialSurface s) {
    float seam = 1.0 - smoothstep(0.0, 0.08, s.uv.x);
    s.albedo = panel_color * (1.0 - 0.75 * seam) * floodlight_gain;
    s.roughness = mix(panel_roughness, 0.9, seam);
    s.metallic = panel_metallic * (1.0 - seam);
}
