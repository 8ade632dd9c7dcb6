// A glass bubble holding a split ability: clear in the middle, tinted and bright at the rim.
uniform vec4 tint;

@fragment
void material_fragment(inout MaterialSurface s) {
    float facing = clamp(dot(normalize(s.normal), normalize(s.view_direction)), 0.0, 1.0);
    float rim = pow(1.0 - facing, 2.2);
    vec3 color = tint.rgb;
    s.albedo = color * 0.35;
    s.emission = color * (0.25 + 1.4 * rim);
    s.alpha = 0.18 + 0.7 * rim;
    s.roughness = 0.08;
    s.specular = 0.9;
}
