// The GLFW window backend, native (OpenGL ES 3.0 through EGL, with a desktop GL
// fallback) and in the browser (WebGL 2 on the page's canvas). Made by
// open_glfw_window() in window.h; the rest of the program sees only Window.
#pragma once

#include <string>
#include <vector>

#include "platform/window/window.h"

struct GLFWwindow;

class GlfwWindow : public Window {
public:
    ~GlfwWindow() override;

    // Null when GLFW or the context can't start.
    static std::unique_ptr<GlfwWindow> open(const WindowConfig& config);

    bool has_gl() const override { return true; }
    int width() const override { return _fb_width; }
    int height() const override { return _fb_height; }
    float pixel_ratio() const override;
    void poll_events(std::vector<InputEvent>& out) override;
    void wait_events(double seconds) override;
    bool take_expose() override;
    bool take_gl_restored() override;
    bool gl_lost() const override { return _gl_lost; }
    void swap_buffers() override;
    bool screenshot(const std::string& path) override;
    void finish_gl() override;
    void set_icon(const std::vector<IconImage>& images) override;

    // The GL version string of the context (for logs).
    std::string gl_version() const;

private:
    GlfwWindow() = default;
    void _push(const InputEvent& e) { _queue.push_back(e); }
    void _refresh_size();
    // Cursor position in framebuffer pixels.
    void _cursor(float& x, float& y) const;

    static void _on_button(GLFWwindow* w, int button, int action, int mods);
    static void _on_cursor(GLFWwindow* w, double x, double y);
    static void _on_scroll(GLFWwindow* w, double dx, double dy);
    static void _on_key(GLFWwindow* w, int key, int scancode, int action, int mods);
    static void _on_char(GLFWwindow* w, unsigned int codepoint);
    static void _on_close(GLFWwindow* w);
    static void _on_focus(GLFWwindow* w, int focused);
    static void _on_iconify(GLFWwindow* w, int iconified);
    static void _on_fb_size(GLFWwindow* w, int width, int height);
    static void _on_refresh(GLFWwindow* w);

    GLFWwindow* _win = nullptr;
    int _fb_width = 0, _fb_height = 0;
    bool _button_down = false;
    bool _exposed = false;
    bool _gl_restored = false;  // browser: the lost context was given back
    bool _gl_lost = false;      // browser: the context is lost, not yet given back
    float _page_ratio = 1.0f;   // browser: canvas pixels per CSS pixel
    int _touch_id = -1;         // browser: the touch acting as the primary button, -1 none
    std::vector<InputEvent> _queue;

    friend struct GlfwBrowserHooks;
};
