// The woven goal net: transparent openings between cords (UV counts the net's openings), rippling where the
// ball struck it (impact: point of the strike in the goal's frame, impact_age in seconds, impact_strength).
uniform sampler2D grain;
uniform float back_x;
uniform vec3 impact;
uniform float impact_age;
uniform float impact_strength;

@vertex
void material_vertex(inout MaterialVertex v) {
    float d = distance(v.position, impact);
    float age = max(impact_age, 0.0);
    float wave = impact_strength * exp(-age * 3.0) * exp(-d * 1.2) * sin(d * 6.0 - age * 14.0);
    // The net bulges outward, toward the back of the goal.
    v.position.x += sign(back_x) * 0.25 * wave * v.uv2.y;
}

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 cell = fract(s.uv);
    float cord = max(1.0 - smoothstep(0.0, 0.09, min(cell.x, 1.0 - cell.x)),
                     1.0 - smoothstep(0.0, 0.09, min(cell.y, 1.0 - cell.y)));
    float g = texture(grain, s.uv * 0.25).r;
    s.albedo = vec3(0.93, 0.95, 0.96) * (0.85 + 0.15 * g);
    s.alpha = clamp(cord, 0.0, 1.0) * 0.95;
    s.roughness = 0.9;
}
