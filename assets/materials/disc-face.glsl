// The disc skin decal on top of the disc: the face picture tinted, clipped to its circle.
uniform sampler2D face;
uniform vec3 tint;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec4 picture = texture(face, s.uv);
    float inside = 1.0 - smoothstep(0.48, 0.5, length(s.uv - 0.5));
    s.albedo = srgb_to_linear(picture.rgb) * tint;
    s.alpha = picture.a * inside;
    s.roughness = 0.5;
}
