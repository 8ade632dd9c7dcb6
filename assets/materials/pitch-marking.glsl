// Painted pitch lines: the paint colour, a little brighter in the middle of the line and softer at its
// edges (V runs across the line from 0 at the outer edge to 1 at the inner one).
uniform vec3 paint;

@fragment
void material_fragment(inout MaterialSurface s) {
    float across = abs(s.uv.y - 0.5) * 2.0;
    s.albedo = paint * (1.0 - 0.12 * across * across);
    s.roughness = 0.9;
    s.specular = 0.2;
}
