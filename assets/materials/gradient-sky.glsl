// A plain sky: zenith, horizon and ground colours blended by the height of the view ray, with a soft sun disc.
uniform vec3 zenith_color;
uniform vec3 horizon_color;
uniform vec3 ground_color;
uniform vec3 sun_direction;
uniform vec3 sun_color;

@sky
vec3 sky_color(vec3 ray) {
    float up = ray.y;
    vec3 sky = up >= 0.0 ? mix(horizon_color, zenith_color, pow(up, 0.6))
                         : mix(horizon_color, ground_color, pow(-up, 0.4));
    if (length(sun_direction) > 0.0) {
        float sun = max(dot(ray, normalize(sun_direction)), 0.0);
        sky += sun_color * (pow(sun, 900.0) * 4.0 + pow(sun, 12.0) * 0.25);
    }
    return sky;
}
