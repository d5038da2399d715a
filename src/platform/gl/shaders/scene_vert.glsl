// Vertex stage shared by the lit, unlit and custom programs.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;

uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;  // world -> shadow map clip space
uniform vec3 u_to_light;         // unit vector toward the shadowed light
uniform float u_shadow_bias;     // world units

out vec2 v_uv;
out vec3 v_local;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_shadow;  // shadow-map texture coordinates and depth, 0..1

void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    vec3 n = normalize(u_normal_matrix * a_normal);
    v_uv = a_uv;
    v_local = a_position;
    v_world = world.xyz;
    v_normal = n;
    // Receiver offset along its normal (more where the light grazes it) and toward
    // the light: keeps surfaces from shadowing themselves without lifting shadows off
    // their casters.
    float grazing = 1.0 - abs(dot(n, u_to_light));
    vec3 biased = world.xyz + n * (u_shadow_bias * (0.5 + grazing)) + u_to_light * (u_shadow_bias * 0.5);
    vec4 sc = u_light_view_proj * vec4(biased, 1.0);
    v_shadow = sc.xyz / sc.w * 0.5 + 0.5;
    gl_Position = u_view_proj * world;
}
