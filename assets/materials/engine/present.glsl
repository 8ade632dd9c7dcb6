// Copies the linear scene picture to its target with bilinear filtering (the upscale of a reduced render
// scale) and encodes it for display.
#ifdef ENGINE_VERTEX
out vec2 engine_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    engine_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#else
in vec2 engine_uv;
uniform sampler2D engine_scene;
layout(location = 0) out vec4 engine_out_color;
void main() {
    vec4 c = texture(engine_scene, engine_uv);
    // The picture holds linear light with premultiplied alpha. Where it is partly transparent (a transparent
    // background behind glass or antialiased edges) the colour itself is encoded and multiplied again, so the
    // result stays premultiplied; light added over nothing (alpha 0) is encoded as it is.
    vec3 rgb = c.a > 0.0 && c.a < 1.0 ? linear_to_srgb(min(c.rgb / c.a, vec3(1.0))) * c.a : linear_to_srgb(c.rgb);
    engine_out_color = vec4(rgb, c.a);
}
#endif
