// The streak behind a speed-boosted disc: a cyan band that fades toward its tail and its edges.
@fragment
void material_fragment(inout MaterialSurface s) {
    float along = clamp(s.uv.y, 0.0, 1.0);
    float across = 1.0 - abs(s.uv.x - 0.5) * 2.0;
    vec3 color = vec3(0.24, 0.89, 0.91);
    float strength = (1.0 - along) * smoothstep(0.0, 0.6, across);
    s.albedo = vec3(0.0);
    s.emission = color * strength * 1.6;
    s.alpha = strength;
    s.unshaded = true;
}
