// The fragment stage of every surface program: the material's hook, then lighting, then the output.
in vec3 engine_world_position;
in vec3 engine_world_normal;
in vec2 engine_uv;
in vec2 engine_uv2;
in vec4 engine_color;
in vec4 engine_custom;
in float engine_view_depth;

// Opaque surfaces cover what is behind them whatever alpha the material computes.
uniform bool engine_opaque;

layout(location = 0) out vec4 engine_out_color;

#ifdef ENGINE_SUN_SHADOW
// Compiled only into the programs of surfaces that receive the sun's shadow in a frame that draws it.
in vec3 engine_shadow_coord[2];
uniform highp sampler2DShadow engine_shadow_map;

float engine_sun_visibility() {
    if (engine_shadow.x < 0.5 || engine_view_depth > engine_shadow_splits.y) {
        return 1.0;
    }
    bool far_cascade = engine_shadow.w > 1.5 && engine_view_depth > engine_shadow_splits.x;
    float texel = engine_shadow_splits.w;
    vec3 coord = far_cascade ? engine_shadow_coord[1] : engine_shadow_coord[0];
    float x_min = far_cascade ? 0.5 : 0.0;
    if (coord.x < x_min || coord.x > x_min + 0.5 || coord.y < 0.0 || coord.y > 1.0 || coord.z > 1.0) {
        return 1.0;
    }
    // Four filtered taps at the corners of a square of the filter radius: each compares and blends the four
    // texels around it, so the edge is as soft as a grid of nine taps over the same radius at under half the
    // cost. The atlas holds the cascades side by side: a texel is twice as tall as it is wide in uv.
    vec2 reach = 0.5 * engine_shadow.z * vec2(texel, 2.0 * texel);
    vec2 lo = vec2(x_min + texel, 2.0 * texel);
    vec2 hi = vec2(x_min + 0.5 - texel, 1.0 - 2.0 * texel);
    float lit = texture(engine_shadow_map, vec3(clamp(coord.xy + vec2(-reach.x, -reach.y), lo, hi), coord.z)) +
                texture(engine_shadow_map, vec3(clamp(coord.xy + vec2(reach.x, -reach.y), lo, hi), coord.z)) +
                texture(engine_shadow_map, vec3(clamp(coord.xy + vec2(-reach.x, reach.y), lo, hi), coord.z)) +
                texture(engine_shadow_map, vec3(clamp(coord.xy + vec2(reach.x, reach.y), lo, hi), coord.z));
    float visibility = lit / 4.0;
    // Fade out toward the end of the shadow distance.
    float fade = clamp((engine_view_depth - engine_shadow_splits.z) /
                       max(engine_shadow_splits.y - engine_shadow_splits.z, 0.001), 0.0, 1.0);
    visibility = mix(visibility, 1.0, fade);
    return mix(1.0, visibility, engine_shadow.y);
}
#else
float engine_sun_visibility() { return 1.0; }
#endif

vec3 engine_light(vec3 n, vec3 v, vec3 l, vec3 radiance, float specular_amount, MaterialSurface s) {
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0) {
        return vec3(0.0);
    }
    vec3 diffuse = s.albedo * (1.0 - s.metallic);
    vec3 f0 = mix(vec3(0.08 * s.specular), s.albedo, s.metallic);
    vec3 h = normalize(l + v);
    float shininess = exp2(10.0 * (1.0 - s.roughness) + 1.0);
    float highlight = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 8.0;
    return radiance * ndl * (diffuse + f0 * highlight * specular_amount * 2.0);
}

void main() {
    MaterialSurface s;
    s.world_position = engine_world_position;
    s.uv = engine_uv;
    s.uv2 = engine_uv2;
    s.color = engine_color;
    s.custom = engine_custom;
    s.view_direction = normalize(engine_camera_position.xyz - engine_world_position);
    s.front_facing = gl_FrontFacing;
    vec3 n = normalize(engine_world_normal);
    s.normal = gl_FrontFacing ? n : -n;
    s.albedo = vec3(1.0);
    s.alpha = 1.0;
    s.emission = vec3(0.0);
    s.roughness = 1.0;
    s.metallic = 0.0;
    s.specular = 0.5;
    s.unshaded = false;
    material_fragment(s);

    vec3 color;
    if (s.unshaded) {
        color = s.albedo + s.emission;
    } else {
        vec3 normal = normalize(s.normal);
        vec3 v = s.view_direction;
        color = engine_ambient.rgb * s.albedo + s.emission;
        // A surface turned away from the sun gets none of its light: its shadow lookup is skipped.
        if (engine_sun_direction.w > 0.5 && dot(normal, engine_sun_direction.xyz) > 0.0) {
            float visibility = engine_sun_visibility();
            color += visibility *
                     engine_light(normal, v, engine_sun_direction.xyz, engine_sun_color.rgb, engine_sun_color.w, s);
        }
        // Compiled in only for frames that have local lights.
#ifdef ENGINE_LOCAL_LIGHTS
        int count = int(engine_counts.x + 0.5);
        for (int i = 0; i < 4; ++i) {
            if (i >= count) {
                break;
            }
            vec3 to_light = engine_light_position[i].xyz - s.world_position;
            float distance = length(to_light);
            float range = engine_light_position[i].w;
            if (distance >= range) {
                continue;
            }
            vec3 l = to_light / max(distance, 0.0001);
            // Inverse-power falloff, faded smoothly to zero at the range.
            float window = distance / range;
            window *= window;
            window = max(1.0 - window * window, 0.0);
            float attenuation = window * window * pow(max(distance, 0.0001), -engine_light_falloff[i].y);
            float edge = engine_light_direction[i].w;
            if (edge > -1.5) {
                float cos_angle = dot(-l, engine_light_direction[i].xyz);
                if (cos_angle <= edge) {
                    continue;
                }
                float rim = max((1.0 - cos_angle) / max(1.0 - edge, 0.0001), 0.0001);
                attenuation *= 1.0 - pow(rim, engine_light_falloff[i].x);
            }
            color += engine_light(normal, v, l, engine_light_color[i].rgb * attenuation, engine_light_color[i].w, s);
        }
#endif
    }
    engine_out_color = vec4(color, engine_opaque ? 1.0 : s.alpha);
}
