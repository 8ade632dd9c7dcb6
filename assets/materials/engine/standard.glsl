// The engine's standard material (see StandardMaterial).
uniform vec4 albedo_color;
uniform sampler2D albedo_texture;
uniform bool use_texture;
uniform bool triplanar;
uniform vec3 uv_scale;
uniform float roughness;
uniform float metallic;
uniform float specular;
uniform vec3 emission;
uniform bool unshaded;
uniform bool vertex_color_albedo;

@fragment
void material_fragment(inout MaterialSurface s) {
    vec4 albedo = albedo_color;
    if (use_texture) {
        if (triplanar) {
            // World-space projection on the three axes, blended by how much the surface faces each.
            vec3 w = pow(abs(normalize(s.normal)), vec3(4.0));
            w /= max(w.x + w.y + w.z, 0.0001);
            vec3 p = s.world_position * uv_scale;
            albedo *= texture(albedo_texture, p.zy) * w.x + texture(albedo_texture, p.xz) * w.y +
                      texture(albedo_texture, p.xy) * w.z;
        } else {
            albedo *= texture(albedo_texture, s.uv * uv_scale.xy);
        }
    }
    if (vertex_color_albedo) {
        albedo *= s.color;
    }
    s.albedo = albedo.rgb;
    s.alpha = albedo.a;
    s.roughness = roughness;
    s.metallic = metallic;
    s.specular = specular;
    s.emission = emission;
    s.unshaded = unshaded;
}
