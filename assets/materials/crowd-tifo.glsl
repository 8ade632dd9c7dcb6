// A giant supporter banner unrolled over a stand: one of five patterns (0 crest, 1 stripes, 2 thunder,
// 3 galaxy, 4 phoenix) in the team colour, unrolling upward with unfold (0..1) and shimmering with match_time.
uniform int pattern;
uniform float style_scale;
uniform float speed;
uniform sampler2D textile;
uniform vec3 team_color;
uniform float unfold;
uniform float match_time;

float tifo_mark(vec2 p, int kind, float t) {
    if (kind == 1) return step(0.5, fract(p.x * 4.0 + t * 0.05));
    if (kind == 2) return step(abs(p.y - 0.5 - 0.25 * sin(p.x * 12.0)), 0.08);
    if (kind == 3) return smoothstep(0.35, 0.0, length(p - vec2(0.5 + 0.1 * sin(t), 0.5)));
    if (kind == 4) return step(abs(p.x - 0.5) * 1.6, p.y * (1.0 - p.y) * 2.0);
    return step(length((p - 0.5) * vec2(2.0, 1.0)), 0.32);
}

@vertex
void material_vertex(inout MaterialVertex v) {
    // The sheet rolls up toward its lower edge as it folds.
    float open = clamp(unfold, 0.0, 1.0);
    v.position.x *= open;
    v.position.y *= open;
}

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 p = s.uv;
    float scale = max(style_scale, 0.1);
    float mark = tifo_mark(fract((p - 0.5) * scale + 0.5), pattern, match_time * speed);
    float g = texture(textile, p * 8.0).r;
    vec3 light = mix(team_color, vec3(1.0), 0.75);
    s.albedo = mix(team_color, light, mark) * (0.88 + 0.24 * g);
    s.roughness = 0.9;
}
