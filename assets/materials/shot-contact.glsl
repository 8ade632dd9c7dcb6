// The contact ring of a kick, lying on the pitch at the ball's edge: a bright arc opening toward the shot's
// heading that widens and fades over progress (0 at the kick, 1 at the end). Reduced motion keeps it small
// and faint.
uniform vec2 heading;
uniform bool reduced_motion;
uniform float progress;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 p = (s.uv - vec2(0.5)) * 2.0;
    float t = clamp(progress, 0.0, 1.0);
    float reach = reduced_motion ? 0.35 + 0.25 * t : 0.25 + 0.7 * t;
    float width = reduced_motion ? 0.06 : 0.1 * (1.0 - 0.5 * t);
    float ring = 1.0 - smoothstep(0.0, width, abs(length(p) - reach));
    vec2 dir = length(heading) > 0.0 ? normalize(heading) : vec2(1.0, 0.0);
    float front = 0.55 + 0.45 * dot(normalize(p + vec2(1e-4)), dir);
    float strength = ring * front * (1.0 - t) * (reduced_motion ? 0.45 : 1.0);
    vec3 color = vec3(1.0, 0.93, 0.76);
    s.albedo = vec3(0.0);
    s.emission = color * strength * 1.5;
    s.alpha = strength;
    s.unshaded = true;
}
