// Typed text through the headless backend: characters (UTF-8 decoded, bad bytes
// skipped), backspace and enter arrive in order before the frame and reach the UI
// root's key listeners, which pointer dispatch never sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_root.h"
#include "platform/window/app_loop.h"
#include "platform/window/headless_window.h"

namespace {

struct Typed {
    HeadlessWindow win{720, 1280};
    AppLoop loop{win};
    UiRoot ui;
    std::vector<std::string> log;
    std::vector<PointerEvent::Kind> passed;
    Connection keys, pointer;

    Typed() {
        loop.on_event = [this](const InputEvent& e) { ui.feed(e); };
        loop.on_frame = [this](double) { log.push_back("frame"); };
        keys = ui.key_input.connect([this](const InputEvent& e) {
            if (e.type == EventType::TEXT_INPUT) log.push_back("U+" + std::to_string(e.codepoint));
            if (e.type == EventType::KEY_BACKSPACE) log.push_back("backspace");
            if (e.type == EventType::KEY_ENTER) log.push_back("enter");
        });
        pointer = ui.unhandled_pointer.connect([this](const PointerEvent& p) { passed.push_back(p.kind); });
    }
};

TEST(TextInputTest, TypedCharactersAndKeysReachTheKeyListenersInOrder) {
    Typed t;
    t.win.type_text("Nf3");
    t.win.inject(InputEvent::of(EventType::KEY_BACKSPACE));
    t.win.type_text("e");
    t.win.inject(InputEvent::of(EventType::KEY_ENTER));
    t.loop.step(0.016);
    std::vector<std::string> want = {"U+78", "U+102", "U+51", "backspace", "U+101", "enter", "frame"};
    EXPECT_EQ(t.log, want);
    EXPECT_TRUE(t.passed.empty());  // no key event looks like a pointer event
}

TEST(TextInputTest, Utf8IsDecodedAndBrokenBytesAreSkipped) {
    struct Case {
        std::string text;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"\xc3\xa9", {"U+233"}},             // é, two bytes
        {"\xe2\x80\xa6", {"U+8230"}},        // …, three bytes
        {"\xf0\x9f\x98\x80", {"U+128512"}},  // an emoji, four bytes
        {"a\xff"
         "b",
         {"U+97", "U+98"}},             // a byte that starts nothing
        {"a\xc3", {"U+97"}},            // cut off at the end
        {"\xc3(x", {"U+40", "U+120"}},  // a lead byte without its follower
    };
    for (const Case& c : cases) {
        Typed t;
        t.win.type_text(c.text);
        t.loop.step(0.016);
        std::vector<std::string> want = c.codes;
        want.push_back("frame");
        EXPECT_EQ(t.log, want) << c.text;
    }
}

TEST(TextInputTest, KeyEventsAreNotTakenByTheUi) {
    Typed t;
    EXPECT_FALSE(t.ui.feed(InputEvent::text('a')));
    EXPECT_FALSE(t.ui.feed(InputEvent::of(EventType::KEY_ENTER)));
    EXPECT_TRUE(InputEvent::text('a').is_key());
    EXPECT_FALSE(InputEvent::text('a').is_pointer());
    EXPECT_FALSE(InputEvent::of(EventType::KEY_ESCAPE).is_key());  // Escape stays the back request
}

}  // namespace
