// The lamp panel of a floodlight head: a grid of lamps, glowing when powered, dark glass otherwise.
uniform bool powered;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 cell = fract(s.uv * vec2(6.0, 2.0));
    float lamp = 1.0 - smoothstep(0.28, 0.42, length(cell - 0.5));
    if (powered) {
        s.albedo = vec3(0.9, 0.93, 1.0);
        s.emission = vec3(1.0, 0.98, 0.92) * (0.6 + 2.4 * lamp);
        s.unshaded = true;
    } else {
        s.albedo = vec3(0.10, 0.12, 0.14) + vec3(0.12) * lamp;
        s.roughness = 0.25;
        s.specular = 0.8;
    }
}
