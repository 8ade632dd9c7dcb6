// The visible light beam of a floodlight: the unit quad stretched along the node's -z axis to beam_length,
// widening to end_width, turned about its axis toward the camera and fading with distance, drawn additively.
uniform float beam_length;
uniform float end_width;

@vertex
void material_vertex(inout MaterialVertex v) {
    float t = v.position.y + 0.5;  // 0 at the lamp, 1 at the far end
    vec3 origin = (v.model * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    vec3 axis = normalize((v.model * vec4(0.0, 0.0, -1.0, 0.0)).xyz);
    vec3 point = origin + axis * (t * beam_length);
    vec3 to_camera = normalize(engine_camera_position.xyz - point);
    vec3 side = cross(axis, to_camera);
    side = length(side) < 0.001 ? engine_camera_right() : normalize(side);
    float width = mix(0.6, end_width, t);
    v.world_position = point + side * (v.position.x * width);
    v.world_normal = to_camera;
    v.world_set = true;
}

@fragment
void material_fragment(inout MaterialSurface s) {
    float t = 1.0 - s.uv.y;  // the quad's V runs from its top edge, the far end, down to the lamp
    float across = abs(s.uv.x - 0.5) * 2.0;
    // Faded out well before the far end, where the camera-facing sheet would cut visibly into the pitch.
    float strength = (1.0 - across * across) * pow(1.0 - t, 2.5) * (1.0 - smoothstep(0.5, 0.95, t)) * 0.3;
    s.albedo = vec3(0.0);
    s.emission = vec3(0.95, 0.97, 1.0) * strength;
    s.unshaded = true;
}
