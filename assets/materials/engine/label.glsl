// Text labels and images in 3D: a unit quad facing +z scaled to the label's world size, turned toward the
// camera for billboards.
uniform sampler2D label_texture;
uniform vec4 label_modulate;
uniform vec2 label_size;
uniform bool label_billboard;
uniform bool label_shaded;

@vertex
void material_vertex(inout MaterialVertex v) {
    vec2 corner = v.position.xy * label_size;
    if (label_billboard) {
        vec3 origin = (v.model * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
        v.world_position = origin + engine_camera_right() * corner.x + engine_camera_up() * corner.y;
        v.world_normal = engine_camera_back();
        v.world_set = true;
    } else {
        v.position = vec3(corner, 0.0);
    }
}

@fragment
void material_fragment(inout MaterialSurface s) {
    vec4 texel = texture(label_texture, s.uv) * label_modulate;
    s.albedo = texel.rgb;
    s.alpha = texel.a;
    s.unshaded = !label_shaded;
}
