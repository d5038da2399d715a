/*
 * Tells the player over whatever screen is open how saving fares. update() runs each frame and
 * drains SaveHealth: a failing notice opens a dialog, and one that isn't failing shows the banner.
 * The countdown _banner_left ties the methods together: _show_banner() starts it, update() runs it
 * down and fades the banner with it, and next_due() turns it into the time the caller may wait.
 */
#include "ui/save_notice.h"

#include <algorithm>
#include <utility>

#include "app/app.h"
#include "persist/save_health.h"
#include "persist/storage.h"
#include "platform/os/data_dir.h"
#include "ui/dialog.h"
#include "ui/ui_kit.h"

SaveNotice::SaveNotice(std::function<void()> quit) : Control("SaveNotice"), _quit(std::move(quit)) {
    set_full_rect();
    // This control covers the whole window, so it must let presses through to the screens beneath;
    // the banner does the same.
    mouse_filter = MouseFilter::IGNORE;
    auto banner = UiKit::parchment();
    banner->set_name("SaveBanner");
    banner->mouse_filter = MouseFilter::IGNORE;
    _banner_text = banner->add_child(UiKit::label("", "InkLabel", 28, HAlign::CENTER));
    _banner_text->set_name("SaveBannerText");
    _banner = add_child(std::move(banner));
    _banner->hide();
}

void SaveNotice::update(double delta) {
    // Found at start, or (in a browser) taken over by another tab later.
    if (!_in_use_shown && App::get() && App::get()->folder_in_use()) {
        _in_use_shown = true;
        show_folder_in_use(Storage::base_dir());
    }
    // The countdown runs before new notices are read, so a banner shown in this same call keeps
    // its full BANNER_SECONDS. With 0.25 s left the alpha is 0.5.
    if (_banner_left > 0.0) {
        _banner_left -= delta;
        // The last half second fades out.
        _banner->modulate.a = float(std::clamp(_banner_left / 0.5, 0.0, 1.0));
        if (_banner_left <= 0.0) _banner->hide();
    }
    // Several notices may wait at once. They are taken in turn, so the last banner text wins and a
    // later failure hides a banner shown just before it.
    while (auto notice = SaveHealth::take_notice()) {
        if (!notice->failing) {
            _show_banner(notice->text);
            continue;
        }
        // News that saving works would contradict the failure dialog. Clearing the countdown also
        // stops next_due() from asking for fade steps.
        _banner->hide();
        _banner_left = 0.0;
        Dialog* d = Dialog::open(this, "Saving Isn't Working", notice->text, {{"OK", nullptr, ""}});
        if (d) d->set_name("SaveFailedDialog");
    }
}

double SaveNotice::next_due() const {
    constexpr double FADE_STEP = 1.0 / 30.0;
    constexpr double LOOK_EVERY = 0.25;
    // With 4.0 s left this answers 3.5, the moment the fade begins; from 0.5 s down it asks for
    // about 30 steps a second.
    if (_banner_left > 0.0) return _banner_left > 0.5 ? _banner_left - 0.5 : FADE_STEP;
    // Only while saving fails (a retry may succeed) or writes are under way.
    return SaveHealth::failing() || Storage::has_failed_writes() ? LOOK_EVERY : 1e9;
}

void SaveNotice::show_folder_in_use(const std::string& folder) {
    // Set here too, since a direct call doesn't pass through update(), which would otherwise open
    // a second dialog.
    _in_use_shown = true;
#ifdef __EMSCRIPTEN__
    (void)folder;
    Dialog* d = Dialog::open(this, "Open in Another Tab",
                             "The game is open in another tab. Nothing you do here would be saved.\n\n"
                             "Play here instead? The other tab then stops saving.",
                             {{"Play Here", [] { DataDir::take_over(); }, ""}});
#else
    Dialog* d = Dialog::open(this, "Torvane Is Already Open",
                             "Another Torvane is using the data folder\n" + folder +
                                 "\n\nNothing you do here would be saved. Close the other one to play here.",
                             {{"Quit", _quit, ""}});
#endif
    if (d) d->set_name("FolderInUseDialog");
}

void SaveNotice::_show_banner(const std::string& text) {
    _banner_text->set_text(text);
    _banner->modulate.a = 1.0f;
    _banner->show();
    _banner_left = BANNER_SECONDS;
}

void SaveNotice::layout_children() {
    // The banner at the top, across most of the window; dialogs lay themselves out.
    const Vec2 v = size();
    // A window 720 wide gives a banner of 660 at x = 30; one 400 wide gives 360 at x = 20.
    const float w = std::max(0.0f, std::min(660.0f, v.x - 40.0f));
    _banner->set_position({(v.x - w) * 0.5f, 24.0f});
    _banner->set_size({w, 0.0f});
    Control::layout_children();
}
