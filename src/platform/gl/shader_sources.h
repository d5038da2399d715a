// The renderer's GLSL ES 3.00 sources, embedded at build time from shaders/*.glsl
// (one constant per file, named after it). The same text serves native and browser.
#pragma once

extern const char* const SHADER_SHADOW_VERT;
extern const char* const SHADER_SHADOW_FRAG;
extern const char* const SHADER_SCENE_VERT;
extern const char* const SHADER_SCENE_INPUTS_FRAG;  // prepended to every scene fragment shader
extern const char* const SHADER_LIT_FRAG;
extern const char* const SHADER_UNLIT_FRAG;
extern const char* const SHADER_TEXT_FRAG;
extern const char* const SHADER_CUSTOM_FRAG;
