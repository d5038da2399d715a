// The input and window events a platform backend delivers to the app, in the
// platform's own types. Every backend (GLFW natively, GLFW in the browser, the
// headless one tests drive) produces exactly these.
#pragma once

#include <cstdint>

enum class EventType : uint8_t {
    POINTER_PRESS,    // primary button (or a touch) went down at (x, y)
    POINTER_RELEASE,  // primary button (or the touch) went up at (x, y)
    POINTER_MOTION,   // pointer moved to (x, y), pressed or not
    WHEEL,            // scroll by (wheel_x, wheel_y) at (x, y); positive y scrolls up
    KEY_ESCAPE,       // the keyboard's cancel key was pressed
    BACK_REQUEST,     // the system back request (phones); no desktop backend sends it
    CLOSE_REQUEST,    // the user asked to close the window; the app decides whether to quit
    FOCUS_LOST,
    FOCUS_GAINED,
    RESIZED,        // the drawable size changed to (width, height)
    PAUSE,          // the app went to the background (page hidden, window minimised)
    RESUME,         // the app came back
    TEXT_INPUT,     // a character was typed: its Unicode code point in `codepoint`
    KEY_BACKSPACE,  // the keyboard's backspace key (also sent again while held)
    KEY_ENTER,      // the keyboard's enter or return key
    KEY_LEFT,       // the arrow keys, Home and End (also sent again while held)
    KEY_RIGHT,
    KEY_HOME,
    KEY_END,
};

// Pointer positions and sizes are in framebuffer pixels: x to the right, y down,
// (0, 0) at the top-left of the drawable area, the same units as Window::width().
struct InputEvent {
    EventType type = EventType::POINTER_MOTION;
    float x = 0.0f, y = 0.0f;
    float wheel_x = 0.0f, wheel_y = 0.0f;
    int width = 0, height = 0;  // RESIZED only
    bool pressed = false;       // POINTER_MOTION: the primary button is held
    uint32_t codepoint = 0;     // TEXT_INPUT only

    static InputEvent press(float x, float y) { return {EventType::POINTER_PRESS, x, y, 0, 0, 0, 0, true}; }
    static InputEvent release(float x, float y) { return {EventType::POINTER_RELEASE, x, y}; }
    static InputEvent motion(float x, float y, bool held) {
        return {EventType::POINTER_MOTION, x, y, 0, 0, 0, 0, held};
    }
    static InputEvent of(EventType t) { return {t}; }
    static InputEvent resized(int w, int h) { return {EventType::RESIZED, 0, 0, 0, 0, w, h}; }
    static InputEvent text(uint32_t codepoint) {
        InputEvent e{EventType::TEXT_INPUT};
        e.codepoint = codepoint;
        return e;
    }
    bool is_key() const {
        return type == EventType::TEXT_INPUT || type == EventType::KEY_BACKSPACE ||
               type == EventType::KEY_ENTER || type == EventType::KEY_LEFT || type == EventType::KEY_RIGHT ||
               type == EventType::KEY_HOME || type == EventType::KEY_END;
    }
    bool is_pointer() const {
        return type == EventType::POINTER_PRESS || type == EventType::POINTER_RELEASE ||
               type == EventType::POINTER_MOTION || type == EventType::WHEEL;
    }
};
