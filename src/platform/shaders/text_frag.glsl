// Text labels: glyph coverage from a one-channel atlas times the label's colour.
in vec2 v_uv;  // atlas texels
in vec3 v_local;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_shadow;
out vec4 o_color;
uniform vec4 u_color;  // sRGB
uniform sampler2D u_texture;
uniform vec2 u_atlas_size;
void main() {
    float coverage = texture(u_texture, v_uv / u_atlas_size).r;
    if (coverage <= 0.0) discard;
    o_color = vec4(u_color.rgb, u_color.a * coverage);
}
