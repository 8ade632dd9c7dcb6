// The pitch: mown stripes of two colours across the length, a fibre texture and normal, and a finish per arena
// (0 grass, 1 futsal court, 2 ice, 3 sand-dusted grass, 4 jade grass, 5 ember grass, 6 royal grass).
uniform vec3 color_a;
uniform vec3 color_b;
uniform vec2 field_size;
uniform int finish;
uniform sampler2D turf;
uniform sampler2D fiber_normal;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 p = s.world_position.xz;
    float stripes = finish == 1 ? 1.0 : 12.0;
    float band = floor((p.x / max(field_size.x, 1.0) + 0.5) * stripes);
    vec3 base = mod(band, 2.0) < 0.5 ? color_a : color_b;
    vec3 fiber = texture(turf, p * 0.5).rgb;
    vec3 bump = texture(fiber_normal, p * 0.5).xyz * 2.0 - 1.0;
    float rough = 0.92;
    float amount = 0.35;
    if (finish == 1) {
        amount = 0.08;
        rough = 0.55;
    } else if (finish == 2) {
        base = mix(base, vec3(0.86, 0.94, 1.0), 0.55);
        amount = 0.05;
        rough = 0.12;
    } else if (finish == 3) {
        base = mix(base, vec3(0.78, 0.66, 0.45), 0.18 * fiber.r);
    } else if (finish == 5) {
        base *= vec3(1.06, 0.96, 0.92);
    } else if (finish == 6) {
        base *= vec3(0.98, 0.96, 1.06);
    } else if (finish == 4) {
        base *= vec3(0.94, 1.04, 0.98);
    }
    s.albedo = base * (1.0 - amount + amount * 2.0 * fiber.g);
    s.normal = normalize(s.normal + vec3(bump.x, 0.0, bump.y) * amount * 0.6);
    s.roughness = rough;
    s.specular = finish == 2 ? 0.9 : 0.25;
}
