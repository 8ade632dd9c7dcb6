// The pitchside screens: the active sponsor slide blended into the next one by "transition", lit from within
// like an LED board, with faint scan lines.
uniform sampler2D active_slide;
uniform sampler2D next_slide;
uniform float transition;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec4 shown = texture(active_slide, s.uv);
    vec4 following = texture(next_slide, s.uv);
    vec4 slide = mix(shown, following, clamp(transition, 0.0, 1.0));
    // The slide is drawn over the board's dark face where the image is transparent.
    vec3 board = vec3(0.012, 0.03, 0.05);
    vec3 color = mix(board, slide.rgb, slide.a);
    float scan = 0.92 + 0.08 * step(0.5, fract(s.uv.y * 48.0));
    s.albedo = color * scan;
    s.emission = color * 0.55 * scan;
    s.roughness = 0.35;
    s.unshaded = false;
}
