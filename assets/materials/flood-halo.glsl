// The glow around a lit floodlight head: a soft elliptical halo drawn additively, always facing the camera.
@vertex
void material_vertex(inout MaterialVertex v) {
    vec3 centre = (v.model * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    v.world_position = centre + engine_camera_right() * v.position.x + engine_camera_up() * v.position.y;
    v.world_normal = engine_camera_back();
    v.world_set = true;
}

@fragment
void material_fragment(inout MaterialSurface s) {
    vec2 d = (s.uv - 0.5) * 2.0;
    float glow = pow(max(1.0 - length(d), 0.0), 2.2);
    s.albedo = vec3(0.0);
    s.emission = vec3(1.0, 0.95, 0.82) * glow * 1.4;
    s.unshaded = true;
}
