// Inputs every scene fragment shader gets from scene_vert (prepended by the renderer).
in vec2 v_uv;
in vec3 v_local;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_shadow;
out vec4 o_color;
