// A soft dark disc under the ball in floodlit arenas, where the lights throw no sharp shadow of their own.
@fragment
void material_fragment(inout MaterialSurface s) {
    float r = length(s.uv - vec2(0.5)) * 2.0;
    s.albedo = vec3(0.0);
    s.alpha = 0.55 * (1.0 - smoothstep(0.25, 1.0, r));
    s.unshaded = true;
}
