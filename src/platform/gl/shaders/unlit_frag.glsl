// A flat colour (optionally times a texture), written as it is: no light, no tone mapping.
uniform vec4 u_color;  // sRGB
uniform bool u_has_texture;
uniform sampler2D u_texture;  // sRGB texture: sampled linear
uniform vec2 u_uv_scale;
void main() {
    vec4 c = u_color;
    if (u_has_texture) {
        vec4 t = texture(u_texture, v_uv * u_uv_scale);
        c *= vec4(pow(t.rgb, vec3(1.0 / 2.2)), t.a);
    }
    o_color = c;
}
