// Square highlights. Drawn on a 1 x 1 quad lying on its square, uv 0..1 across it.
// `color` is the mark's colour with its strength in alpha; `kind` picks the pattern:
//   0  tint of the whole square with a brighter inner frame (last move, selection)
//   1  a soft dot in the middle with a pale halo (a target that captures nothing)
//   2  a ring near the square's edge with corner brackets (a target that captures)
//   3  a red glow from the centre with a bright rim (the king in check)
// Every pattern mixes a dark and a light part so it reads on both square colours.
uniform vec4 color;
uniform int kind;

float band(float d, float r0, float r1, float soft) {
    return smoothstep(r0 - soft, r0 + soft, d) * (1.0 - smoothstep(r1 - soft, r1 + soft, d));
}

vec4 shade() {
    vec2 p = v_uv - vec2(0.5);
    float r = length(p);
    float edge = 0.5 - max(abs(p.x), abs(p.y));  // 0 at the square's border, 0.5 in the middle
    float aa = 0.012;
    if (kind == 0) {
        // A light tint alone turns muddy on dark wood: lift the colour a little and
        // frame the square with a brighter edge that reads on both.
        float frame = 1.0 - smoothstep(0.02, 0.08, edge);
        vec3 c = mix(min(color.rgb * 1.15, vec3(1.0)), vec3(1.0, 0.96, 0.82), 0.45 * frame);
        return vec4(c, min(1.0, color.a * (0.85 + 0.6 * frame)));
    }
    if (kind == 1) {
        float dot_a = 1.0 - smoothstep(0.17 - aa, 0.17 + aa, r);
        float halo = band(r, 0.17, 0.2, aa) * 0.35;
        vec3 c = mix(vec3(0.98, 0.9, 0.7), color.rgb, dot_a / max(dot_a + halo, 0.001));
        float a = max(dot_a * min(1.0, color.a * 1.6), halo);
        return vec4(c, a);
    }
    if (kind == 2) {
        float ring = band(r, 0.36, 0.45, aa);
        float shadow = band(r, 0.33, 0.36, aa) * 0.5;
        // Corner brackets: short strokes along the edges at the square's corners only.
        float corner = (1.0 - smoothstep(0.045 - aa, 0.045 + aa, edge)) * smoothstep(0.6, 0.62, r);
        float a = max(max(ring, corner) * color.a, shadow * 0.6);
        vec3 c = mix(vec3(0.12, 0.07, 0.03), color.rgb, max(ring, corner) / max(max(ring, corner) + shadow, 0.001));
        return vec4(c, a);
    }
    // kind 3: check. The king hides the middle of its square, so the glow reaches
    // out to the corners and a bright rim rings the piece's foot.
    float glow = 1.0 - smoothstep(0.0, 0.72, r);
    glow = glow * glow;
    float rim = band(r, 0.37, 0.47, aa);
    vec3 c = mix(color.rgb, vec3(1.0, 0.45, 0.25), rim * 0.7);
    return vec4(c, color.a * max(glow, rim * 0.95));
}
