// Preamble of every custom material shader after the common inputs: the shader's
// own source (declaring vec4 shade() and its parameter uniforms) follows, then main().
uniform float u_time;
