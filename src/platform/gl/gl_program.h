// Compiling and linking one GLSL ES 3.00 program, shared by the 3D renderer and the
// 2D canvas. Needs a current GL context.
#pragma once

#include <string>

// The linked program, or 0 when a stage does not compile or the program does not
// link; the driver's log is written once with the tag "SHADER: [what]".
unsigned int gl_link_program(const std::string& vertex, const std::string& fragment, const std::string& what);

// ---- The context's lives ----
// 0 from the start; one more each time a lost context was given back (the browser
// only). GPU objects made in an earlier life are gone: whoever keeps them notes the
// life they were made in and makes them again.
unsigned int gl_context_life();
void gl_context_restored();
// Clears the GL error flags (after queries a context may not answer).
void gl_clear_errors();
