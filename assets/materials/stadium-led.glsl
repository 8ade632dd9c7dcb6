// An LED screen: a dark panel of accent-coloured dots; a ribbon scrolls a band of light along its length.
uniform vec3 accent;
uniform bool ribbon;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 grid = s.uv * (ribbon ? vec2(400.0, 6.0) : vec2(120.0, 60.0));
    float dot_mask = 1.0 - smoothstep(0.25, 0.45, length(fract(grid) - 0.5));
    float level = ribbon ? 0.35 + 0.65 * pow(0.5 + 0.5 * sin(s.uv.x * 40.0), 3.0) : 0.18;
    s.albedo = vec3(0.02, 0.03, 0.04);
    s.emission = accent * dot_mask * level;
    s.unshaded = true;
}
