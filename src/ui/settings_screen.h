// The settings: one scrolling page of controls for the sound and board settings.
// Every control takes effect the moment it is used (App::set_setting saves the
// file, re-applies the audio and announces the change, so the board behind the
// screen follows at once); there is no confirm or cancel. The way back leads to
// where the screen was opened from (Navigator::settings_return).
#pragma once

#include "ui/screen.h"

class ScrollContainer;

class SettingsScreen : public Screen {
public:
    static constexpr float MAX_WIDTH = 660.0f;
    // The scrolling area is the height inside the safe area (the window less its
    // margins, the notch and the home indicator) less this, within the bounds below.
    static constexpr float SCROLL_HEIGHT_MARGIN = 388.0f;
    static constexpr float SCROLL_MIN_HEIGHT = 300.0f;
    static constexpr float SCROLL_MAX_HEIGHT = 1100.0f;
    // On a low window: the page's width, and what the window keeps besides the list.
    static constexpr float LOW_WIDTH = 1240.0f;
    static constexpr float CHIP_SIDE_MARGIN = 8.0f;  // the camera's chips keep their texts whole
    static constexpr float LOW_SCROLL_HEIGHT_MARGIN = 245.0f;

    static constexpr const char* WEB_NOTE =
        "In a browser, settings, statistics and saved games are stored by this browser on this "
        "device. Clearing the site's data removes them.";

    explicit SettingsScreen(Navigator& nav);

    void build() override;
    void resized(Vec2 visible_size) override;
    // Goes back as the "Back" button does.
    bool go_back() override;

    ScrollContainer* scroll() const { return _scroll; }

private:
    void _back();

    ScrollContainer* _scroll = nullptr;
    VBoxContainer* _column = nullptr;
    VBoxContainer* _content = nullptr;   // the panel's column
    GridContainer* _sections = nullptr;  // the sound's rows and the board's
};
