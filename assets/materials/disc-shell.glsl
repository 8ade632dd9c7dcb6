// A player's disc shell: the team colour shaded by the shell's vertex shades (bevels and caps), with a
// lacquered sheen.
uniform vec3 team_color;

@fragment
void material_fragment(inout MaterialSurface s) {
    s.albedo = team_color * s.color.rgb;
    s.roughness = 0.35;
    s.specular = 0.7;
}
