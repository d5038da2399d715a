// The window behind the app: a drawable of some size with a GL context (or none,
// headless), and the source of input events. Backends: GlfwWindow (native and
// browser) and HeadlessWindow (tests). The frame loop (app_loop.h) drives one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/events.h"

struct WindowConfig {
    int width = 1280;  // logical window size; the drawable may be larger on high-DPI screens
    int height = 720;
    std::string title = "Torvane";
    int samples = 4;  // multisampling of the default framebuffer
    bool vsync = true;
    bool visible = true;  // false: an off-screen window (still has a context)
    // The size is only a wish: the window takes the screen's orientation and opens
    // within its work area (native; a size asked for on the command line is kept).
    bool fit_to_screen = false;
};

// The size a window of `want` opens at on a work area of `area` (both in window
// units): turned to the area's orientation when `follow_orientation`, then scaled
// down, aspect kept, to fit the area. An area with no size leaves `want` as it is.
struct WindowSize {
    int width = 0, height = 0;
};
WindowSize fit_window(WindowSize want, WindowSize area, bool follow_orientation);

class Window {
public:
    virtual ~Window() = default;

    // ---- Kind ----
    // True when there is a GL context to draw with. A headless window has none.
    virtual bool has_gl() const = 0;

    // ---- Size ----
    // The drawable size in framebuffer pixels: what GL draws into and what pointer
    // positions are measured in.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Framebuffer pixels per logical window unit (2 on a typical high-DPI screen).
    virtual float pixel_ratio() const = 0;

    // ---- Events and frames ----
    // Appends every event that arrived since the last call, in arrival order.
    virtual void poll_events(std::vector<InputEvent>& out) = 0;
    // Blocks until an event arrives or `seconds` have passed; the events wait for the
    // next poll_events. Returns at once where waiting isn't possible (headless, the
    // browser, whose page calls the frames).
    virtual void wait_events(double seconds) { (void)seconds; }
    // True once after the window system lost the window's picture (uncovered,
    // restored): the next frame must be drawn even if nothing changed.
    virtual bool take_expose() { return false; }
    // True once after a lost GL context was given back (the browser): every GPU
    // object must be made again before the next frame is drawn.
    virtual bool take_gl_restored() { return false; }
    // True while the GL context is lost (the browser took it back): nothing drawn
    // then is seen.
    virtual bool gl_lost() const { return false; }
    // Shows the frame just drawn.
    virtual void swap_buffers() = 0;
    // Writes the frame drawn so far (before swap_buffers) as a PNG. False when
    // there is nothing to read (headless) or the file can't be written.
    virtual bool screenshot(const std::string& path) = 0;
    // Waits until the GL driver has finished every command sent so far (timing
    // reports only). Nothing to wait for without a context.
    virtual void finish_gl() {}

    // ---- Decoration ----
    // One picture of the window's icon: RGBA rows from the top, 4 bytes a pixel.
    struct IconImage {
        int width = 0, height = 0;
        const unsigned char* rgba = nullptr;
    };
    // Sets the window's icon from pictures of several sizes (the system picks one).
    // Ignored where windows have no icon of their own (the browser, headless).
    virtual void set_icon(const std::vector<IconImage>& images) { (void)images; }
};

// Opens a GLFW window with an OpenGL ES 3.0 context (WebGL 2 in the browser).
// Returns null when no display or context is available; the reason goes to stderr.
std::unique_ptr<Window> open_glfw_window(const WindowConfig& config);
