// The sky: one triangle over the whole screen at the far plane; the sky material's hook gives the colour seen
// along each view ray (world space, unit length).
#ifdef ENGINE_VERTEX
out vec2 engine_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    engine_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
#else
in vec2 engine_ndc;
layout(location = 0) out vec4 engine_out_color;
void main() {
    vec4 view_ray = engine_inverse_projection * vec4(engine_ndc, 1.0, 1.0);
    vec3 ray = normalize((engine_inverse_view * vec4(view_ray.xyz / view_ray.w, 0.0)).xyz);
    engine_out_color = vec4(sky_color(ray), 1.0);
}
#endif
