/*
 * Builds a page of app details and, on request, a scrolling dialog of licence texts. Both take
 * their wording from a JSON record file that is read and parsed afresh for each use. Small lookup
 * helpers turn a missing or wrongly typed entry into an empty value, which the text builders then
 * replace with built-in wording for the platform and the fonts. build() has to run before
 * resized(), which writes to the two columns build() stored.
 */
#include "ui/about_screen.h"

#include <sstream>

#include "app/app.h"
#include "common/text_file.h"
#include "platform/canvas/font.h"
#include "platform/ui/ui_containers.h"
#include "ui/dialog.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

namespace {

// A record that is no object, a missing key and a value of another type all give the same empty
// string, so callers need to test only for empty before choosing a fallback.
std::string record_text(const Dict& d, const char* key) {
    if (!d.is_object()) return "";
    const auto it = d.find(key);
    return (it != d.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

const Dict& list_of(const Dict& d, const char* key) {
    // The result is a reference, so the fallback has to outlive the call; the static empty array
    // lets callers loop without a check. A list that is found still belongs to `d`, which must
    // stay alive while it is used.
    static const Dict empty = Dict::array();
    if (!d.is_object()) return empty;
    const auto it = d.find(key);
    return (it != d.end() && it->is_array()) ? *it : empty;
}

// Whether a component ships in this kind of build; a record that doesn't say
// ships in every build.
bool ships_in(const Dict& component, bool web) {
    if (!component.is_object() || !component.contains("builds")) return true;
    // A "builds" entry that is empty or not a list matches nothing, so that component is left out
    // of both kinds of build, unlike one with no entry at all.
    const Dict& builds = list_of(component, "builds");
    for (const Dict& b : builds)
        if (b.is_string() && b.get<std::string>() == (web ? "web" : "native")) return true;
    return false;
}

const Dict& platform_of(const Dict& records) {
    static const Dict empty = Dict::object();
    if (!records.is_object()) return empty;
    const auto it = records.find("platform");
    return (it != records.end() && it->is_object()) ? *it : empty;
}

// A licence file's paragraphs, each on one line (the file breaks its lines for a
// terminal; the dialog wraps them to its own width). Paragraphs stay apart.
std::string reflow(const std::string& text) {
    // `para_open` tells whether the last line read had text. The break between paragraphs comes in
    // two halves, one newline from the first blank line and one from the next text, so "a", "b",
    // two blank lines and "c" give "a b", one blank line, "c".
    std::string out, line;
    bool para_open = false;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // getline splits at the newline alone, so a file with CRLF endings leaves a carriage
        // return on each line. Left in place it would count as text, and blank lines would no
        // longer end a paragraph.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            if (para_open) out += "\n";
            para_open = false;
            continue;
        }
        const size_t last = line.find_last_not_of(" \t");
        const std::string words = line.substr(first, last - first + 1);
        if (para_open)
            out += " ";
        else if (!out.empty())
            out += "\n";
        out += words;
        para_open = true;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Line breaking drops the spaces that open a line, which would flatten the list of
// components; no-break spaces keep its indent where the body font has them.
std::string indented_for_display(std::string text) {
    UiTheme::fonts();
    if (!UiTheme::body_font || !UiTheme::body_font->has_glyph(0xA0)) return text;
    // In UTF-8 a no-break space takes two bytes, so `kept` is 7 bytes long against 3 for `indent`;
    // the search goes on behind the whole replacement.
    const std::string indent = "\n  ", kept = "\n\u00a0\u00a0\u00a0";
    for (size_t at = text.find(indent); at != std::string::npos; at = text.find(indent, at + kept.size()))
        text.replace(at, indent.size(), kept);
    return text;
}

}  // namespace

AboutScreen::AboutScreen(Navigator& nav) : Screen(nav) {}

// ---- The texts ----

Dict AboutScreen::load_records() {
    const Dict d = parse_dict(read_whole_file(UiTheme::asset_path("licenses/components.json")));
    // Valid JSON of another kind, such as a list, is replaced too, so callers always get an object
    // to look keys up in.
    return d.is_object() ? d : Dict::object();
}

std::string AboutScreen::description(const Dict& records) {
    std::string credit = record_text(platform_of(records), "credit");
    if (credit.empty())
        credit =
            "The app runs on Torvane's own platform layer over GLFW, OpenGL ES and OpenAL, released "
            "under the MIT License.";
    // The first operand must be a std::string, since two C strings can't be joined with +.
    return std::string(DESCRIPTION_FIRST) + "\n\n" + DESCRIPTION_SECOND + " " + credit;
}

// Works from its arguments alone and reads no file, so the text for either kind of build can be
// made in any build.
std::string AboutScreen::licenses_text(const Dict& records, const std::string& platform_license, bool web) {
    const Dict& platform = platform_of(records);
    std::string name = record_text(platform, "name");
    if (name.empty()) name = "Torvane platform layer";

    std::string out = name + "\n";
    std::string license = reflow(platform_license);
    // reflow() leaves no newline at the end, so the one added here and the one before "Fonts:"
    // make exactly one blank line. Without a licence text the blank line follows the name
    // directly.
    if (!license.empty()) out += license + "\n";

    // The fonts, with the rights notices their licence files open with.
    out += "\nFonts: ";
    const Dict& fonts = list_of(records, "fonts");
    std::string names;
    for (size_t i = 0; i < fonts.size(); ++i) {
        std::string font = record_text(fonts[i], "name");
        const std::string notice = record_text(fonts[i], "notice");
        if (!notice.empty()) font += " (" + notice + ")";
        // The last font is joined with "and", those before it with commas: two give "A and B",
        // three give "A, B and C".
        if (i > 0) names += i + 1 == fonts.size() ? " and " : ", ";
        names += font;
    }
    if (names.empty())
        names =
            "Cinzel (Copyright 2020 The Cinzel Project Authors) and EB Garamond (Copyright 2017 The EB "
            "Garamond Project Authors)";
    out += names + ". Both are licensed under the SIL Open Font License, Version 1.1";
    std::string url = record_text(records, "fonts_license_url");
    if (url.empty()) url = "https://openfontlicense.org";
    out += ", published at " + url + ".\n";

    out += "\n";
    out += COMPONENTS_HEADING;
    for (const Dict& component : list_of(records, "components")) {
        if (!ships_in(component, web)) continue;
        // Line breaks go in front of each line here, so the finished text ends without one. The
        // two spaces that open the lines below are what indented_for_display() searches for;
        // change them together.
        out += "\n" + record_text(component, "name");
        for (const Dict& part : list_of(component, "parts")) {
            for (const Dict& holder : list_of(part, "copyright"))
                if (holder.is_string()) out += "\n  (c) " + holder.get<std::string>();
            out += "\n  License: " + record_text(part, "license");
        }
    }
    return out;
}

// ---- The page ----

void AboutScreen::build() {
    VBoxContainer* column = _column = centered_column(MAX_WIDTH, COLUMN_GAP);
    auto* panel = column->add_child(UiKit::parchment());
    panel->set_name("AboutPanel");
    auto* content = _content = UiKit::framed_column(panel, TEXT_GAP);

    const Dict records = load_records();
    content->add_child(UiKit::label(App::app_name(), "InkHeading", 0.0f, HAlign::CENTER))
        ->set_name("AppName");
    content->add_child(UiKit::label("Version " + App::version(), "InkLabel", 24.0f, HAlign::CENTER))
        ->set_name("Version");
    content->add_child(UiKit::label(description(records), "InkLabel", 26.0f))->set_name("Description");
    if (App::is_web()) {
        auto* note = content->add_child(UiKit::label(WEB_NOTE, "InkLabel", 24.0f));
        note->add_color_override("font_color", UiTheme::INK_SOFT);
        note->set_name("WebNote");
    }
    content
        ->add_child(UiKit::button(
            "Licenses", [this] { open_licenses(); }, "QuietButton"))
        ->set_name("Licenses");

    UiKit::add_frame(panel);

    column
        ->add_child(UiKit::button(
            "Back", [this] { nav.show_screen(ScreenKey::MENU); }, "QuietButton"))
        ->set_name("Back");
}

void AboutScreen::resized(Vec2 visible) {
    // A low window (a phone held sideways): a wider page, so its text takes fewer lines.
    const bool low = low_window();
    // Each of these values is set for both cases, so turning a phone upright again restores the
    // ordinary width and gaps.
    set_column_width(_column, low ? LOW_WIDTH : MAX_WIDTH);
    _column->separation = low ? COLUMN_GAP_LOW : COLUMN_GAP;
    _content->separation = low ? TEXT_GAP_LOW : TEXT_GAP;
    if (ScrollContainer* scroll = _licenses_scroll.get())
        scroll->set_min_size({0.0f, LICENSES_HEIGHT_SHARE * visible.y});
}

Dialog* AboutScreen::open_licenses() {
    const Dict records = load_records();
    // Without a file name in the records nothing is read, and the dialog shows the platform's name
    // with no licence text under it.
    const std::string file = record_text(platform_of(records), "license_file");
    const std::string license = file.empty() ? "" : read_whole_file(UiTheme::asset_path("licenses/" + file));

    auto scroll = std::make_unique<ScrollContainer>("LicensesScroll");
    // Only the height is asked for: a visible height of 720 gives 396. resized() repeats this sum
    // when the window changes.
    scroll->set_min_size({0.0f, LICENSES_HEIGHT_SHARE * visible_size().y});
    auto* text =
        scroll->add_child(UiKit::label(indented_for_display(licenses_text(records, license, App::is_web())),
                                       "InkLabel", LICENSES_FONT_SIZE));
    text->set_name("LicensesText");
    text->h_flags = SizeFlags::EXPAND_FILL;
    // Taken before the move below, which leaves `scroll` null. The move hands over ownership but
    // not the object's address, so this reference goes on pointing at the area inside the dialog.
    _licenses_scroll = Guarded<ScrollContainer>(scroll.get(), scroll->lifetime());

    // "Close" is one of Dialog::DISMISS_TEXTS, so Escape and the back request work here as well;
    // another text could lose that.
    return Dialog::open(this, "Licenses", "", {{"Close", nullptr, ""}}, std::move(scroll), LICENSES_WIDTH);
}
