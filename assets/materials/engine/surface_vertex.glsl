// The vertex stage of every surface program; the material's hook runs before the world transform.
layout(location = 0) in vec3 engine_in_position;
layout(location = 1) in vec3 engine_in_normal;
layout(location = 2) in vec2 engine_in_uv;
layout(location = 3) in vec2 engine_in_uv2;
layout(location = 4) in vec4 engine_in_color;
layout(location = 5) in vec4 engine_in_tangent;
layout(location = 6) in vec4 engine_in_row0;
layout(location = 7) in vec4 engine_in_row1;
layout(location = 8) in vec4 engine_in_row2;
layout(location = 9) in vec4 engine_in_instance_color;
layout(location = 10) in vec4 engine_in_custom;

// The drawn node's own world transform; instance rows place each instance within the node.
uniform mat4 engine_node_transform;

out vec3 engine_world_position;
out vec3 engine_world_normal;
out vec2 engine_uv;
out vec2 engine_uv2;
out vec4 engine_color;
out vec4 engine_custom;
out float engine_view_depth;
#ifdef ENGINE_SUN_SHADOW
// Where the surface lies in each shadow cascade (texture space of the atlas). The cascades are orthographic, so
// these vary linearly over a triangle: found once per vertex rather than once per covered pixel.
out vec3 engine_shadow_coord[2];
#endif

void main() {
    MaterialVertex v;
    v.position = engine_in_position;
    v.normal = engine_in_normal;
    v.uv = engine_in_uv;
    v.uv2 = engine_in_uv2;
    v.color = srgb_to_linear(engine_in_color);
    v.instance_color = srgb_to_linear(engine_in_instance_color);
    v.custom = engine_in_custom;
    v.tangent = engine_in_tangent;
    // The instance rows are the rows of a 3x4 matrix in the node's frame.
    v.model = engine_node_transform *
              transpose(mat4(engine_in_row0, engine_in_row1, engine_in_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    v.world_set = false;
    v.world_position = vec3(0.0);
    v.world_normal = vec3(0.0, 1.0, 0.0);
    material_vertex(v);
    if (!v.world_set) {
        v.world_position = (v.model * vec4(v.position, 1.0)).xyz;
        v.world_normal = inverse(transpose(mat3(v.model))) * v.normal;
    }
    engine_world_position = v.world_position;
    engine_world_normal = v.world_normal;
    engine_uv = v.uv;
    engine_uv2 = v.uv2;
    engine_color = v.color * v.instance_color;
    engine_custom = v.custom;
#ifdef ENGINE_SUN_SHADOW
    // Moved along the normal by about a texel of each cascade, on the side that faces the light (a surface drawn
    // from both sides is lit on the one facing it), to keep surfaces from shadowing themselves.
    vec3 n = normalize(v.world_normal);
    n = dot(n, engine_sun_direction.xyz) < 0.0 ? -n : n;
    engine_shadow_coord[0] =
        (engine_shadow_matrix[0] * vec4(v.world_position + n * (engine_shadow_texel.x * 1.5), 1.0)).xyz;
    engine_shadow_coord[1] =
        (engine_shadow_matrix[1] * vec4(v.world_position + n * (engine_shadow_texel.y * 1.5), 1.0)).xyz;
#endif
    vec4 view_position = engine_view * vec4(v.world_position, 1.0);
    engine_view_depth = -view_position.z;
    gl_Position = engine_projection * view_position;
}
