/*
 * Builds GL programs from source text and keeps the count of context lives that other code
 * compares its GL objects against. gl_link_program() compiles both stages, logs the driver's
 * message for what fails and then returns 0 without leaving a shader or program behind.
 * gl_context_restored() has to run before GL objects are made again, or they would carry the old
 * life's number.
 */
#include "platform/gl/gl_program.h"

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <string>

#include "common/log.h"

namespace {

// The driver's log without its trailing line breaks (the warning ends the line).
std::string info_log(const char* log) {
    std::string text(log);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

GLuint compile_stage(GLenum type, const std::string& src, const std::string& what) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        warn("SHADER", "[" + what + "] doesn't compile: " + info_log(log));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned int gl_link_program(const std::string& vertex, const std::string& fragment,
                             const std::string& what) {
    GLuint v = compile_stage(GL_VERTEX_SHADER, vertex, what + " (vertex)");
    GLuint f = compile_stage(GL_FRAGMENT_SHADER, fragment, what + " (fragment)");
    // Both stages are compiled before either result is checked, so one run reports the errors of
    // both.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Only marks the shaders for deletion: they stay attached and go when the program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        warn("SHADER", "[" + what + "] doesn't link: " + info_log(log));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

namespace {
unsigned int g_life = 0;
}  // namespace

unsigned int gl_context_life() {
    return g_life;
}

void gl_context_restored() {
    ++g_life;
}

void gl_clear_errors() {
    // GL may hold several error flags and returns one per call; the limit ends the loop if errors
    // keep coming.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}
