// Physically based shading: GGX specular with Schlick Fresnel, Lambert diffuse,
// rim light, a filtered shadow for one light, ambient light, reflections of a
// gradient sky, then exposure, filmic tone mapping and sRGB encoding.

const int MAX_LIGHTS = 4;
const float PI = 3.14159265;
// The lights stand for lamps of some size rather than points: a highlight can be
// no narrower than the lamp it mirrors, so the lights' GGX lobe is at least this
// wide (alpha). A point's lobe on a glossy material is so narrow and tall that a
// flat face seen at the mirror angle turns white whatever its colour; lobes
// already wider than the lamp (rough wood) are left as they are.
const float LAMP_ALPHA = 0.25;

uniform vec3 u_eye;
uniform vec4 u_albedo;  // linear
uniform bool u_has_texture;
uniform sampler2D u_texture;  // sRGB texture: sampled linear
uniform vec2 u_uv_scale;
uniform float u_roughness;
uniform float u_metallic;
uniform float u_specular;
uniform float u_rim;
uniform float u_rim_tint;
uniform bool u_receive_shadows;

uniform int u_light_count;
uniform vec3 u_light_dir[MAX_LIGHTS];    // toward the light
uniform vec3 u_light_color[MAX_LIGHTS];  // linear colour times energy
uniform int u_shadow_light;              // index of the shadowed light, -1 none
uniform highp sampler2DShadow u_shadow_map;
uniform vec2 u_shadow_texel;  // texel size times blur radius

uniform vec3 u_ambient;  // linear colour times energy
uniform bool u_sky_enabled;
uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_ground_bottom;
uniform vec3 u_sky_ground_horizon;
uniform float u_exposure;
uniform int u_tonemap;  // 0 linear, 1 filmic

vec3 sky_color(vec3 d) {
    float y = clamp(d.y, -1.0, 1.0);
    if (y >= 0.0) return mix(u_sky_horizon, u_sky_top, 1.0 - pow(1.0 - y, 3.0));
    return mix(u_sky_ground_horizon, u_sky_ground_bottom, 1.0 - pow(1.0 + y, 6.0));
}

float shadow_factor() {
    vec3 s = v_shadow;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0) return 1.0;
    s.z = min(s.z, 1.0);
    // Four bilinear comparisons (each a 2x2 filter) on a rotated grid: a soft edge
    // about u_shadow_texel wide for 16 depth samples.
    vec2 o1 = vec2(0.7, 0.3) * u_shadow_texel;
    vec2 o2 = vec2(-0.3, 0.7) * u_shadow_texel;
    float sum = texture(u_shadow_map, vec3(s.xy + o1, s.z));
    sum += texture(u_shadow_map, vec3(s.xy - o1, s.z));
    sum += texture(u_shadow_map, vec3(s.xy + o2, s.z));
    sum += texture(u_shadow_map, vec3(s.xy - o2, s.z));
    return sum * 0.25;
}

vec3 filmic(vec3 c) {
    const float A = 0.22 * 4.0, B = 0.30 * 2.0, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
    const float W = 1.0;
    vec3 t = ((c * (A * c + C * B) + D * E) / (c * (A * c + B) + D * F)) - E / F;
    float w = ((W * (A * W + C * B) + D * E) / (W * (A * W + B) + D * F)) - E / F;
    return t / w;
}

vec3 to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
    vec4 albedo = u_albedo;
    if (u_has_texture) albedo *= texture(u_texture, v_uv * u_uv_scale);
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_eye - v_world);
    if (!gl_FrontFacing) n = -n;
    float nv = max(dot(n, v), 1e-4);
    float rough = clamp(u_roughness, 0.03, 1.0);
    float a = rough * rough;
    float al = max(a, LAMP_ALPHA);
    float al2 = al * al;
    vec3 f0 = mix(vec3(0.16 * u_specular * u_specular), albedo.rgb, u_metallic);
    vec3 diffuse_color = albedo.rgb * (1.0 - u_metallic);
    float k = (rough + 1.0) * (rough + 1.0) / 8.0;

    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    float rim_power = max(0.0, (1.0 - rough) * 16.0);
    float rim = pow(1.0 - nv, rim_power) * u_rim;
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= u_light_count) break;
        vec3 l = u_light_dir[i];
        float nl = dot(n, l);
        if (nl <= 0.0) continue;
        float shade = 1.0;
        if (i == u_shadow_light && u_receive_shadows) shade = shadow_factor();
        vec3 radiance = u_light_color[i] * shade;
        vec3 h = normalize(l + v);
        float nh = max(dot(n, h), 0.0);
        float vh = max(dot(v, h), 0.0);
        float d = nh * nh * (al2 - 1.0) + 1.0;
        float D = al2 / (PI * d * d);
        float G = (nl / (nl * (1.0 - k) + k)) * (nv / (nv * (1.0 - k) + k));
        vec3 F = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
        specular += radiance * D * G * F / (4.0 * nv) * PI;
        diffuse += radiance * nl * (1.0 - F);
        diffuse += radiance * rim * mix(vec3(1.0), albedo.rgb, u_rim_tint) * nl;
    }

    vec3 color = diffuse * diffuse_color + specular;
    color += u_ambient * diffuse_color;
    if (u_sky_enabled) {
        // Mobile approximation of the split-sum environment BRDF (Karis).
        vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
        vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
        vec4 r = rough * c0 + c1;
        float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
        vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
        vec3 env_brdf = f0 * ab.x + ab.y;
        vec3 refl = reflect(-v, n);
        vec3 sky = mix(sky_color(refl), sky_color(n) * 0.5 + 0.25 * (u_sky_top + u_sky_horizon), rough * rough);
        color += sky * env_brdf;
    }
    color *= u_exposure;
    if (u_tonemap == 1) color = filmic(color);
    o_color = vec4(to_srgb(color), albedo.a);
}
