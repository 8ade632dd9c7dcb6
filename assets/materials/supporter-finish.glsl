// A seated supporter: the instance colour over a fabric grain, bobbing gently with the crowd clock. The
// per-seat value (custom.w) sets each supporter's own phase; crowd_motion scales the motion.
uniform sampler2D grain;
uniform float crowd_clock;
uniform float crowd_motion;

@vertex
void material_vertex(inout MaterialVertex v) {
    float phase = v.custom.w * 6.2831853;
    float bob = sin(crowd_clock * 2.3 + phase) * 0.025 * crowd_motion;
    v.position.y += bob * (v.position.y + 0.11);
}

@fragment
void material_fragment(inout MaterialSurface s) {
    float g = texture(grain, s.world_position.xz * 1.7 + s.world_position.y).r;
    s.albedo = s.color.rgb * (0.88 + 0.24 * g);
    s.roughness = 0.95;
    s.specular = 0.2;
}
