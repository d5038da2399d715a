// About the game: its name and version, a short description with the credits, a
// note on browser storage in web builds, and the licence texts in a dialog.
#pragma once

#include <string>

#include "common/dict.h"
#include "platform/anim/timer.h"
#include "ui/screen.h"
#include "ui/ui_theme.h"

class Dialog;
class ScrollContainer;

class AboutScreen : public Screen {
public:
    static constexpr float MAX_WIDTH = 640.0f;
    static constexpr float LOW_WIDTH = 1240.0f;  // on a low window
    // Room between the page's parts, and between the panel's texts: tighter on a low
    // window, where the browser's note about its stored data would push Back off it.
    static constexpr float COLUMN_GAP = 14.0f, COLUMN_GAP_LOW = 6.0f;
    static constexpr float TEXT_GAP = 12.0f, TEXT_GAP_LOW = 4.0f;
    static constexpr float LICENSES_WIDTH = 680.0f;
    // The licence text area is at least this share of the visible height.
    static constexpr float LICENSES_HEIGHT_SHARE = 0.55f;
    static constexpr float LICENSES_FONT_SIZE = UiTheme::SMALL_FONT_SIZE;

    static constexpr const char* DESCRIPTION_FIRST =
        "Chess against the computer at five levels, or with a friend on one device. Everything runs "
        "on your device: no account, no connection needed.";
    static constexpr const char* DESCRIPTION_SECOND =
        "The pieces, board, music, sounds and icons were made for this game. Text is set in Cinzel "
        "and EB Garamond (SIL Open Font License 1.1).";
    static constexpr const char* WEB_NOTE =
        "Browser storage: your statistics and saved game live in this browser on this device and are "
        "lost if the site's data is cleared.";
    static constexpr const char* COMPONENTS_HEADING = "The platform is built from these components:";

    explicit AboutScreen(Navigator& nav);

    void build() override;
    // Keeps an open licences dialog's text area at its share of the window's height.
    void resized(Vec2 visible_size) override;

    // ---- The texts ----
    // The licence records packaged with the app (assets/licenses/components.json),
    // an empty map when they can't be read.
    static Dict load_records();
    // The description: two paragraphs, the second ending with the platform's credit.
    static std::string description(const Dict& records);
    // The licences dialog's text from the records: the platform's name line and
    // licence text, the fonts' paragraph, the components heading and, for each
    // component shipped in this kind of build (`web`), its name, one "  (c) " line per
    // rights holder and one "  License: " line per part.
    static std::string licenses_text(const Dict& records, const std::string& platform_license, bool web);

    // Opens the licences dialog (what the "Licenses" button does); its text is
    // built afresh each time.
    Dialog* open_licenses();

private:
    Guarded<ScrollContainer> _licenses_scroll;  // the open licences dialog's text area
    VBoxContainer* _column = nullptr;
    VBoxContainer* _content = nullptr;  // the panel's column of texts
};
