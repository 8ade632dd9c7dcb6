// One cosmetic particle (goal bursts, kick sparks, trails): a glowing chip in its instance colour, brightest
// where it faces the camera.
@fragment
void material_fragment(inout MaterialSurface s) {
    float facing = clamp(abs(dot(normalize(s.normal), normalize(s.view_direction))), 0.0, 1.0);
    vec3 color = s.color.rgb;
    s.albedo = color * 0.3;
    s.emission = color * (0.9 + 0.6 * facing);
    s.alpha = 1.0;
    s.unshaded = true;
}
