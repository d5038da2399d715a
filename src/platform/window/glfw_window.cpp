// GLFW backend: context creation, event translation, high-DPI sizes, screenshots.
// The browser needs three fixes GLFW doesn't make itself: the canvas follows the
// page's size times the device pixel ratio; touches are taken from the page
// directly (GLFW's own touch listeners click at a stale point and never move, and
// the browser's emulated mouse events come only on release, so a drag could not
// work): the first finger down acts as the primary button; and page visibility
// becomes pause/resume. A WebGL context the browser gives back after losing it
// starts a new life of the context (gl_program.h), with the extensions that
// emscripten turns on at creation turned on again. The canvas's pixel ratio is
// capped: past 2 a phone's screen shows no sharper picture, and every frame would
// cost several times as much.
#include "platform/window/glfw_window.h"

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "common/log.h"
#include "platform/gl/gl_program.h"

namespace {
// Windows alive now. The first one starts GLFW and the last one shuts it down, so open() and the
// destructor must keep this count balanced.
int g_open_windows = 0;
#ifdef __EMSCRIPTEN__
constexpr double MAX_PAGE_PIXEL_RATIO = 2.0;
#endif
void on_glfw_error(int code, const char* text) {
    // GLFW's text is checked because adding a null pointer to a std::string is undefined.
    warn("GLFW", "error " + std::to_string(code) + ": " + (text ? text : ""));
}
}  // namespace

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(void, torvane_remove_glfw_touch_listeners, (), {
    var c = Module['canvas'];
    if (!c || typeof GLFW === 'undefined') return;
    c.removeEventListener('touchstart', GLFW.onMouseButtonDown, true);
    c.removeEventListener('touchend', GLFW.onMouseButtonUp, true);
    c.removeEventListener('touchcancel', GLFW.onMouseButtonUp, true);
    c.removeEventListener('touchmove', GLFW.onMousemove, true);
});
// Goes through Emscripten's Browser object, so that its resize listeners hear of the new size too.
EM_JS(void, torvane_set_canvas_size, (int w, int h), { Browser.setCanvasSize(w, h); });
// A restored context has none of the extensions that were turned on before its loss.
EM_JS(void, torvane_enable_gl_extensions, (), {
    var c = GL.currentContext;
    if (!c || typeof GL.initExtensions !== 'function') return;
    c.initExtensionsDone = false;
    GL.initExtensions(c);
});
// clang-format on

struct GlfwBrowserHooks {
    // Matches the canvas's pixels to its size on the page. It runs once when the window opens and
    // again on each page resize; when the page can't tell the size, everything stays as it was.
    static void fit_canvas(GlfwWindow* self) {
        double css_w = 0, css_h = 0;
        if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS) return;
        double dpr = emscripten_get_device_pixel_ratio();
        if (!(dpr > 0.0)) dpr = 1.0;
        // With a device ratio of 3, a canvas 400 CSS pixels wide gets 800 pixels, not 1200.
        if (dpr > MAX_PAGE_PIXEL_RATIO) dpr = MAX_PAGE_PIXEL_RATIO;
        // Adding 0.5 rounds to the nearest pixel: 411.4 CSS pixels at ratio 2 are 822.8, so 823.
        int w = int(css_w * dpr + 0.5), h = int(css_h * dpr + 0.5);
        // A canvas laid out with no area, such as a hidden one, keeps its last size.
        if (w < 1 || h < 1) return;
        // Stored before the size is refreshed, and even if the pixel size stays the same, since
        // the page's zoom can change the ratio alone.
        self->_page_ratio = float(dpr);
        // Setting a canvas's size clears its picture even when the numbers don't change, so an
        // equal size is left alone.
        if (w != self->_fb_width || h != self->_fb_height) torvane_set_canvas_size(w, h);
        self->_refresh_size();
    }
    static EM_BOOL on_resize(int, const EmscriptenUiEvent*, void* user) {
        fit_canvas(static_cast<GlfwWindow*>(user));
        return EM_FALSE;
    }
    // Follows one finger at a time as the primary button. _touch_id holds that finger's identifier
    // and is negative while none is followed; press, motion and release are queued just as the
    // mouse callbacks queue theirs.
    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
        auto* self = static_cast<GlfwWindow*>(user);
        double css_w = 0, css_h = 0;
        emscripten_get_element_css_size("#canvas", &css_w, &css_h);
        // Framebuffer pixels per CSS pixel, measured from the canvas itself, so the ratio's cap is
        // already in it: 800 pixels over 400 CSS pixels give 2. A canvas without a size falls back
        // to 1.
        float sx = css_w > 0 ? float(self->_fb_width / css_w) : 1.0f;
        float sy = css_h > 0 ? float(self->_fb_height / css_h) : 1.0f;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // The list also holds fingers that are merely resting on the screen; only those this
            // event is about count.
            if (!t.isChanged) continue;
            float x = float(t.targetX) * sx, y = float(t.targetY) * sy;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (self->_touch_id >= 0) continue;  // a second finger: ignored
                self->_touch_id = int(t.identifier);
                // Shared with the mouse callbacks, so that a cursor motion reported meanwhile also
                // says the button is held.
                self->_button_down = true;
                self->_push(InputEvent::press(x, y));
            } else if (int(t.identifier) == self->_touch_id) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    self->_push(InputEvent::motion(x, y, true));
                } else {  // end or cancel
                    // From here the next finger to touch down can take over. One that was ignored
                    // and is still down doesn't, because it sends no new start.
                    self->_touch_id = -1;
                    self->_button_down = false;
                    // A cancelled touch is reported as a plain release too, so no press is left
                    // without its end.
                    self->_push(InputEvent::release(x, y));
                }
            }
        }
        return EM_TRUE;  // no emulated mouse events after it
    }
    // The browser's GLFW passes the page's wheel deltas on as they come (pixels or
    // lines, positive downward); native GLFW counts notches, positive upward. The
    // page's own event has the unit, so the wheel is read from it instead.
    static EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* user) {
        auto* self = static_cast<GlfwWindow*>(user);
        // How much of the page's delta makes one notch. In pixel mode a deltaY of 100 gives
        // wheel_y -1; in line mode a deltaY of -3 gives +1.
        double per_notch = 100.0;  // DOM_DELTA_PIXEL
        if (e->deltaMode == DOM_DELTA_LINE) per_notch = 3.0;
        if (e->deltaMode == DOM_DELTA_PAGE) per_notch = 1.0;
        double css_w = 0, css_h = 0;
        emscripten_get_element_css_size("#canvas", &css_w, &css_h);
        InputEvent ev{EventType::WHEEL};
        // The page gives CSS pixels relative to the canvas; events carry framebuffer pixels.
        ev.x = float(e->mouse.targetX * (css_w > 0 ? self->_fb_width / css_w : 1.0));
        ev.y = float(e->mouse.targetY * (css_h > 0 ? self->_fb_height / css_h : 1.0));
        ev.wheel_x = float(-e->deltaX / per_notch);
        ev.wheel_y = float(-e->deltaY / per_notch);
        self->_push(ev);
        // Handled here, so the page doesn't scroll as well.
        return EM_TRUE;
    }
    static EM_BOOL on_context_lost(int, const void*, void* user) {
        static_cast<GlfwWindow*>(user)->_gl_lost = true;
        return EM_FALSE;
    }
    static EM_BOOL on_context_restored(int, const void*, void* user) {
        // The extensions come back before anything else is told of the new context, so code that
        // makes GL objects again finds them on.
        torvane_enable_gl_extensions();
        gl_context_restored();
        auto* self = static_cast<GlfwWindow*>(user);
        self->_gl_lost = false;
        // Only a flag: AppLoop::step takes it on its next frame, asks for a draw and shows it to
        // the app as gl_restored().
        self->_gl_restored = true;
        return EM_FALSE;
    }
    static EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto* self = static_cast<GlfwWindow*>(user);
        // RESUME also makes the frame loop ask for a fresh draw.
        self->_push(InputEvent::of(e->hidden ? EventType::PAUSE : EventType::RESUME));
        return EM_FALSE;
    }
};
#endif

std::unique_ptr<Window> open_glfw_window(const WindowConfig& config) {
    // The caller owns the window; null means that it could not be opened.
    return GlfwWindow::open(config);
}

// Makes the window and its context, then connects the callbacks. Natively it asks for OpenGL ES
// 3.0 through EGL first and falls back to a desktop 3.3 core context. Null when GLFW won't start
// or no context can be had.
std::unique_ptr<GlfwWindow> GlfwWindow::open(const WindowConfig& config) {
    // Set before glfwInit, which GLFW allows, so that a failing start is reported as well.
    glfwSetErrorCallback(on_glfw_error);
    if (g_open_windows == 0 && !glfwInit()) {
        warn("GLFW", "can't start (no display?)");
        return nullptr;
    }
    // Hints outlive the window they were set for, and the desktop fallback below changes several
    // of them, so each opening starts from the defaults.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_SAMPLES, config.samples);
    glfwWindowHint(GLFW_VISIBLE, config.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
#ifndef __EMSCRIPTEN__
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
#endif
    WindowSize size{config.width, config.height};
#ifndef __EMSCRIPTEN__
    int area_x = 0, area_y = 0;
    // Stays 0 x 0 unless fitting is asked for and a monitor is found; that also turns off the
    // centring further down.
    WindowSize area{};
    if (config.fit_to_screen) {
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
            glfwGetMonitorWorkarea(monitor, &area_x, &area_y, &area.width, &area.height);
            // The window's size is scaled by the monitor's content scale (see the hint
            // above): fit in unscaled units.
            float sx = 1.0f, sy = 1.0f;
            glfwGetMonitorContentScale(monitor, &sx, &sy);
            // A work area 2880 wide at content scale 2 holds 1440 units. The floor of 0.1 keeps a
            // zero scale from dividing.
            WindowSize unscaled{int(float(area.width) / std::max(sx, 0.1f)),
                                int(float(area.height) / std::max(sy, 0.1f))};
            size = fit_window(size, unscaled, true);
        }
    }
#endif
    GLFWwindow* win = glfwCreateWindow(size.width, size.height, config.title.c_str(), nullptr, nullptr);
#ifndef __EMSCRIPTEN__
    if (!win) {
        // No ES through EGL: a desktop core context also runs "#version 300 es" shaders.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        // Back from EGL to the platform's own way of making contexts; the other hints, such as
        // samples and visibility, still hold from above.
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        // macOS gives core contexts of this kind only when they are forward compatible.
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        win = glfwCreateWindow(size.width, size.height, config.title.c_str(), nullptr, nullptr);
    }
    if (win && area.width > 0 && area.height > 0) {
        // Centred in the work area, its frame included where the system tells it.
        int w = 0, h = 0, left = 0, top = 0, right = 0, bottom = 0;
        glfwGetWindowSize(win, &w, &h);
        glfwGetWindowFrameSize(win, &left, &top, &right, &bottom);
        // The room left for the content once the title bar and borders have theirs.
        const WindowSize inner{area.width - left - right, area.height - top - bottom};
        // Measured again, since the real size after the monitor's scaling can differ from the one
        // asked for.
        if (w > inner.width || h > inner.height) {
            const WindowSize fitted = fit_window({w, h}, inner, false);
            glfwSetWindowSize(win, fitted.width, fitted.height);
            w = fitted.width, h = fitted.height;
        }
        // GLFW places the content's corner, not the frame's, so the left border is added back:
        // 1920 wide, a 720 window and borders of 1 give 599 + 1 = 600. The max keeps an oversized
        // window's frame at the area's corner instead of off the screen.
        const int x = area_x + std::max(0, (area.width - w - left - right) / 2) + left;
        const int y = area_y + std::max(0, (area.height - h - top - bottom) / 2) + top;
        glfwSetWindowPos(win, x, y);
    }
#endif
    if (!win) {
        warn("GLFW", "can't create a window with an OpenGL ES 3 context");
        // Other open windows still need GLFW, so it ends here only when there are none.
        if (g_open_windows == 0) glfwTerminate();
        return nullptr;
    }
    // Counted just before the object exists, because from then on its destructor takes one off.
    ++g_open_windows;
    std::unique_ptr<GlfwWindow> self(new GlfwWindow());
    self->_win = win;
    // Must come before the swap interval, which applies to the context that is current.
    glfwMakeContextCurrent(win);
    glfwSwapInterval(config.vsync ? 1 : 0);
    // Set before the callbacks, each of which finds its object through this pointer.
    glfwSetWindowUserPointer(win, self.get());
    glfwSetMouseButtonCallback(win, _on_button);
    glfwSetCursorPosCallback(win, _on_cursor);
    glfwSetScrollCallback(win, _on_scroll);
    glfwSetKeyCallback(win, _on_key);
    glfwSetCharCallback(win, _on_char);
    glfwSetWindowCloseCallback(win, _on_close);
    glfwSetWindowFocusCallback(win, _on_focus);
    glfwSetWindowIconifyCallback(win, _on_iconify);
    glfwSetFramebufferSizeCallback(win, _on_fb_size);
    glfwSetWindowRefreshCallback(win, _on_refresh);
    // The first real size. It queues a RESIZED event, which is dropped at the end of this method.
    self->_refresh_size();
#ifdef __EMSCRIPTEN__
    // Possible only now: GLFW adds these listeners when it creates the window.
    torvane_remove_glfw_touch_listeners();
    // The page keeps this raw pointer. Returning the unique_ptr moves the ownership and not the
    // object, so it stays good until the destructor takes the callbacks away.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self.get(), EM_FALSE,
                                   GlfwBrowserHooks::on_resize);
    emscripten_set_visibilitychange_callback(self.get(), EM_FALSE, GlfwBrowserHooks::on_visibility);
    emscripten_set_touchstart_callback("#canvas", self.get(), EM_TRUE, GlfwBrowserHooks::on_touch);
    emscripten_set_touchmove_callback("#canvas", self.get(), EM_TRUE, GlfwBrowserHooks::on_touch);
    emscripten_set_touchend_callback("#canvas", self.get(), EM_TRUE, GlfwBrowserHooks::on_touch);
    emscripten_set_touchcancel_callback("#canvas", self.get(), EM_TRUE, GlfwBrowserHooks::on_touch);
    emscripten_set_wheel_callback("#canvas", self.get(), EM_TRUE, GlfwBrowserHooks::on_wheel);
    emscripten_set_webglcontextlost_callback("#canvas", self.get(), EM_FALSE,
                                             GlfwBrowserHooks::on_context_lost);
    emscripten_set_webglcontextrestored_callback("#canvas", self.get(), EM_FALSE,
                                                 GlfwBrowserHooks::on_context_restored);
    // Needed once by hand, since the page sends no resize event for the size it already has.
    GlfwBrowserHooks::fit_canvas(self.get());
#endif
    self->_queue.clear();  // the size the app starts with is not a change
    return self;
}

GlfwWindow::~GlfwWindow() {
#ifdef __EMSCRIPTEN__
    // The page's callbacks hold a pointer to this object and would otherwise go on calling it
    // after its end.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_touchstart_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, nullptr);
#endif
    if (_win) glfwDestroyWindow(_win);
    // After the window is destroyed, because glfwTerminate ends GLFW for every window.
    if (--g_open_windows == 0) glfwTerminate();
}

float GlfwWindow::pixel_ratio() const {
#ifdef __EMSCRIPTEN__
    return _page_ratio;
#else
    int ww = 0, wh = 0;
    glfwGetWindowSize(_win, &ww, &wh);
    // A framebuffer 2880 wide in a window 1440 wide gives 2. A window without width, as when
    // minimised on some systems, answers 1 instead of dividing by zero.
    return ww > 0 ? float(_fb_width) / float(ww) : 1.0f;
#endif
}

// The one place that stores the framebuffer size and queues RESIZED. It asks GLFW and compares, so
// several callers reporting the same change produce a single event.
void GlfwWindow::_refresh_size() {
    int w = 0, h = 0;
    glfwGetFramebufferSize(_win, &w, &h);
    if (w == _fb_width && h == _fb_height) return;
    _fb_width = w;
    _fb_height = h;
    _push(InputEvent::resized(w, h));
}

// Gives the cursor in framebuffer pixels, the units that every InputEvent uses.
void GlfwWindow::_cursor(float& x, float& y) const {
    double cx = 0, cy = 0;
    glfwGetCursorPos(_win, &cx, &cy);
#ifdef __EMSCRIPTEN__
    // The browser's GLFW already reports canvas (framebuffer) pixels.
    x = float(cx);
    y = float(cy);
#else
    // Native GLFW reports window coordinates: at ratio 2, (100, 50) becomes (200, 100).
    float r = pixel_ratio();
    x = float(cx) * r;
    y = float(cy) * r;
#endif
}

void GlfwWindow::poll_events(std::vector<InputEvent>& out) {
    // Native callbacks run inside this call and fill _queue. The browser's handlers may have
    // filled it between frames; both are handed over together, in order of arrival.
    glfwPollEvents();
    // Appended: what `out` already holds stays, and clearing it is the caller's part.
    out.insert(out.end(), _queue.begin(), _queue.end());
    _queue.clear();
}

void GlfwWindow::wait_events(double seconds) {
#ifdef __EMSCRIPTEN__
    (void)seconds;  // the page calls the frames; nothing may block
#else
    // An event already queued must not wait out the sleep. Events that come during it stay in
    // _queue for the next poll_events.
    if (seconds > 0.0 && _queue.empty()) glfwWaitEventsTimeout(seconds);
#endif
}

bool GlfwWindow::take_expose() {
    // Reading clears the flag, so one exposure asks for one frame.
    const bool was = _exposed;
    _exposed = false;
    return was;
}

bool GlfwWindow::take_gl_restored() {
    // Cleared on reading as well, so the app is told once for each restored context.
    const bool was = _gl_restored;
    _gl_restored = false;
    return was;
}

void GlfwWindow::swap_buffers() {
    glfwSwapBuffers(_win);
}

void GlfwWindow::finish_gl() {
    glFinish();
}

void GlfwWindow::set_icon(const std::vector<IconImage>& images) {
#if defined(__EMSCRIPTEN__)
    (void)images;
#else
    // GLFW copies the pixels before it returns and doesn't write to them, so the const_cast is
    // harmless and the list may die here.
    std::vector<GLFWimage> list;
    for (const IconImage& i : images)
        if (i.width > 0 && i.height > 0 && i.rgba)
            list.push_back({i.width, i.height, const_cast<unsigned char*>(i.rgba)});
    // A count of zero would put the system's default icon back, so a list without usable images
    // changes nothing.
    if (!list.empty()) glfwSetWindowIcon(_win, int(list.size()), list.data());
#endif
}

std::string GlfwWindow::gl_version() const {
    const GLubyte* v = glGetString(GL_VERSION);
    // glGetString answers null when no context is current, and a std::string can't be made from
    // null.
    return v ? reinterpret_cast<const char*>(v) : "";
}

// Reads the frame just drawn and writes it as a PNG. It must run before the buffers are swapped,
// with this window's context current.
bool GlfwWindow::screenshot(const std::string& path) {
    int w = _fb_width, h = _fb_height;
    if (w <= 0 || h <= 0) return false;
    // Widened before multiplying, so that a large size can't overflow int.
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
    // The app may have left a framebuffer of its own bound; 0 is the window's.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows without padding, to match the w * 4 stride given to the PNG writer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    if (glGetError() != GL_NO_ERROR) return false;
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the drawable's alpha is not the picture's
    // GL's first row is the bottom one and PNG's is the top one. The setting is global to stb, so
    // it is put back right after the write.
    stbi_flip_vertically_on_write(1);
    int ok = stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4);
    stbi_flip_vertically_on_write(0);
    return ok != 0;
}

// ---- GLFW callbacks: translate into InputEvent ----
namespace {
GlfwWindow* self_of(GLFWwindow* w) {
    return static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w));
}
}  // namespace

void GlfwWindow::_on_button(GLFWwindow* w, int button, int action, int) {
    // Other buttons have no event type; letting them through would make them act as the primary
    // one.
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    GlfwWindow* self = self_of(w);
    float x, y;
    self->_cursor(x, y);
    // Remembered because GLFW's cursor callback doesn't say whether a button is held.
    self->_button_down = action == GLFW_PRESS;
    self->_push(action == GLFW_PRESS ? InputEvent::press(x, y) : InputEvent::release(x, y));
}

void GlfwWindow::_on_cursor(GLFWwindow* w, double, double) {
    GlfwWindow* self = self_of(w);
    float x, y;
    // The position is asked for again instead of taken from the arguments, so motions get the same
    // conversion to pixels as presses.
    self->_cursor(x, y);
    self->_push(InputEvent::motion(x, y, self->_button_down));
}

void GlfwWindow::_on_scroll(GLFWwindow* w, double dx, double dy) {
#ifdef __EMSCRIPTEN__
    (void)w, (void)dx, (void)dy;  // GlfwBrowserHooks::on_wheel reads the page's event
    return;
#endif
    GlfwWindow* self = self_of(w);
    InputEvent e{EventType::WHEEL};
    self->_cursor(e.x, e.y);
    // Native GLFW already counts notches with up as positive, so the values pass unchanged.
    e.wheel_x = float(dx);
    e.wheel_y = float(dy);
    self->_push(e);
}

// Splits keys into two groups: navigation keys, sent with the state of Shift and repeated while
// held, and the few others with a meaning of their own. Typed characters come through _on_char
// instead.
void GlfwWindow::_on_key(GLFWwindow* w, int key, int, int action, int mods) {
    const bool down = action == GLFW_PRESS || action == GLFW_REPEAT;
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    // POINTER_MOTION stands for "not a navigation key", since no key ever maps to it.
    EventType nav = EventType::POINTER_MOTION;  // none
    switch (key) {
        case GLFW_KEY_TAB:
            nav = EventType::KEY_TAB;
            break;
        case GLFW_KEY_SPACE:
            nav = EventType::KEY_SPACE;
            break;
        case GLFW_KEY_LEFT:
            nav = EventType::KEY_LEFT;
            break;
        case GLFW_KEY_RIGHT:
            nav = EventType::KEY_RIGHT;
            break;
        case GLFW_KEY_UP:
            nav = EventType::KEY_UP;
            break;
        case GLFW_KEY_DOWN:
            nav = EventType::KEY_DOWN;
            break;
        case GLFW_KEY_HOME:
            nav = EventType::KEY_HOME;
            break;
        case GLFW_KEY_END:
            nav = EventType::KEY_END;
            break;
        default:
            break;
    }
    if (nav != EventType::POINTER_MOTION) {
        if (down) self_of(w)->_push(InputEvent::key(nav, shift));
        // Also ends here for the key's release, which sends nothing.
        return;
    }
    // Escape and Enter count only on the first press, so holding one can't cancel or confirm
    // several times; Backspace repeats while held.
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS)
        self_of(w)->_push(InputEvent::of(EventType::KEY_ESCAPE));
    else if (key == GLFW_KEY_BACKSPACE && (action == GLFW_PRESS || action == GLFW_REPEAT))
        self_of(w)->_push(InputEvent::of(EventType::KEY_BACKSPACE));
    else if ((key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && action == GLFW_PRESS)
        self_of(w)->_push(InputEvent::of(EventType::KEY_ENTER));
}

void GlfwWindow::_on_char(GLFWwindow* w, unsigned int codepoint) {
    // GLFW has already applied the keyboard layout and Shift, so this is the character itself and
    // not the key.
    self_of(w)->_push(InputEvent::text(codepoint));
}

void GlfwWindow::_on_close(GLFWwindow* w) {
    // The app decides: keep the window open until it quits the loop itself.
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    self_of(w)->_push(InputEvent::of(EventType::CLOSE_REQUEST));
}

void GlfwWindow::_on_focus(GLFWwindow* w, int focused) {
    // Gaining focus also makes the frame loop draw again.
    self_of(w)->_push(InputEvent::of(focused ? EventType::FOCUS_GAINED : EventType::FOCUS_LOST));
}

void GlfwWindow::_on_iconify(GLFWwindow* w, int iconified) {
    // Minimising gives the same pair of events that the browser's page visibility does.
    self_of(w)->_push(InputEvent::of(iconified ? EventType::PAUSE : EventType::RESUME));
}

void GlfwWindow::_on_fb_size(GLFWwindow* w, int, int) {
    // The size in the arguments isn't used: _refresh_size reads it itself and drops repeats.
    self_of(w)->_refresh_size();
}

void GlfwWindow::_on_refresh(GLFWwindow* w) {
    // A flag and not an event: however many refreshes come between two frames, take_expose turns
    // them into one redraw.
    self_of(w)->_exposed = true;
}
