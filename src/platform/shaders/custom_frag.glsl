// Preamble of every custom material shader: its inputs. The shader's own source
// (declaring vec4 shade() and its parameter uniforms) follows, then main().
in vec2 v_uv;
in vec3 v_local;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_shadow;
out vec4 o_color;
uniform float u_time;
