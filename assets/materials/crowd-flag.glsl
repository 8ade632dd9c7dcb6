// A waving flag: the cloth (pole edge at x = 0) ripples away from the pole, each flag in its own phase (the
// custom value's w); its colour is the custom value's rgb; unfurl scales it from furled (0) to open (1).
uniform sampler2D grain;
uniform float unfurl;

@vertex
void material_vertex(inout MaterialVertex v) {
    float along = v.uv.x;
    float phase = v.custom.w * 6.2831853;
    float open = clamp(unfurl, 0.0, 1.0);
    v.position.x *= mix(0.08, 1.0, open);
    v.position.z += sin(along * 7.0 - phase * 3.0 + v.position.y * 2.0) * 0.07 * along * open;
}

@fragment
void material_fragment(inout MaterialSurface s) {
    float g = texture(grain, s.uv * 3.0).r;
    s.albedo = srgb_to_linear(s.custom.rgb) * (0.85 + 0.3 * g);
    s.roughness = 0.9;
}
