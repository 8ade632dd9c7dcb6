// The props in supporters' hands (role 0 banners, 1 drums, 2 mallets, 3 raised hands): the supporter's colour
// from the custom value, moving with the crowd clock; the cheering team's supporters (custom.w >= 0.5 is team 1)
// move harder while cheer_time runs; motion damps everything.
uniform sampler2D grain;
uniform sampler2D banner_atlas;
uniform int role;
uniform float crowd_clock;
uniform int cheering_team;
uniform float cheer_time;
uniform float motion;

@vertex
void material_vertex(inout MaterialVertex v) {
    float team = v.custom.w >= 0.5 ? 1.0 : 0.0;
    float phase = fract(v.custom.w * 2.0) * 6.2831853;
    bool cheering = cheering_team >= 0 && abs(float(cheering_team) - team) < 0.5 && cheer_time < 2.0;
    float energy = (cheering ? 2.5 : 1.0) * motion;
    if (role == 0) {
        v.position.z += sin(crowd_clock * 3.0 + phase + v.uv.x * 5.0) * 0.05 * v.uv.x * energy;
    } else if (role == 2) {
        v.position.y += max(sin(crowd_clock * 7.0 + phase), 0.0) * 0.05 * energy;
    } else if (role == 3) {
        v.position.y += (0.5 + 0.5 * sin(crowd_clock * 4.0 + phase)) * 0.06 * energy;
    }
}

@fragment
void material_fragment(inout MaterialSurface s) {
    vec3 own = srgb_to_linear(s.custom.rgb);
    float g = texture(grain, s.uv * 2.0).r;
    if (role == 0) {
        vec3 art = texture(banner_atlas, s.uv).rgb;
        s.albedo = mix(own, art, 0.6);
    } else if (role == 1) {
        s.albedo = mix(vec3(0.85, 0.82, 0.76), own, 0.5) * (0.9 + 0.2 * g);
    } else if (role == 2) {
        s.albedo = vec3(0.78, 0.70, 0.56);
    } else {
        s.albedo = vec3(0.86, 0.66, 0.52) * (0.92 + 0.16 * g);
    }
    s.roughness = 0.85;
}
