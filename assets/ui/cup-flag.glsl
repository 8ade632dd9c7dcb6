// The cup flag laid on the pitch: the cloth unrolls from its left edge over the first two seconds, then waves
// gently in ripples running across it; the art is the packaged flag image (flag_art).
uniform sampler2D flag_art;
uniform float ceremony_time;

@vertex
void material_vertex(inout MaterialVertex v) {
    float unroll = clamp(ceremony_time / 2.0, 0.0, 1.0);
    float across = v.uv.x;
    float lifted = (1.0 - smoothstep(unroll - 0.15, unroll, across)) ;
    float wave = sin(across * 9.0 - ceremony_time * 2.4) * 0.06 + sin(v.uv.y * 6.0 + ceremony_time * 1.7) * 0.03;
    v.position.y += wave * lifted + (1.0 - lifted) * 0.35;
}

@fragment
void material_fragment(inout MaterialSurface s) {
    float unroll = clamp(ceremony_time / 2.0, 0.0, 1.0);
    vec4 art = texture(flag_art, s.uv);
    float shown = 1.0 - smoothstep(unroll - 0.02, unroll, s.uv.x);
    s.albedo = art.rgb;
    s.alpha = art.a * shown;
    s.roughness = 0.85;
}
