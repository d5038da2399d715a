// Text labels: glyph coverage from a one-channel atlas times the label's colour.
// v_uv holds atlas texels here.
uniform vec4 u_color;  // sRGB
uniform sampler2D u_texture;
uniform vec2 u_atlas_size;
void main() {
    float coverage = texture(u_texture, v_uv / u_atlas_size).r;
    if (coverage <= 0.0) discard;
    o_color = vec4(u_color.rgb, u_color.a * coverage);
}
