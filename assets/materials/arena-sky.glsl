// The arena's sky: a clear day gradient with a sun, or a deep night with a moon and a few stars.
uniform bool night;
uniform vec3 celestial_direction;

@sky
vec3 sky_color(vec3 ray) {
    float up = clamp(ray.y, -1.0, 1.0);
    vec3 zenith = night ? vec3(0.006, 0.010, 0.030) : vec3(0.16, 0.38, 0.78);
    vec3 horizon = night ? vec3(0.030, 0.045, 0.090) : vec3(0.62, 0.76, 0.90);
    vec3 ground = night ? vec3(0.010, 0.012, 0.020) : vec3(0.30, 0.32, 0.33);
    vec3 sky = up >= 0.0 ? mix(horizon, zenith, pow(up, 0.55)) : mix(horizon, ground, pow(-up, 0.4));
    vec3 toward = normalize(celestial_direction);
    float facing = max(dot(ray, toward), 0.0);
    if (night) {
        sky += vec3(0.55, 0.62, 0.75) * smoothstep(0.9992, 0.9996, facing);
        vec3 cell = floor(ray * 140.0);
        float star = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        sky += vec3(0.5) * step(0.9975, star) * step(0.05, up);
    } else {
        sky += vec3(1.0, 0.92, 0.8) * (pow(facing, 900.0) * 3.0 + pow(facing, 10.0) * 0.2);
    }
    return sky;
}
