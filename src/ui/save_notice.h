// What the player is told about saving, over every screen and dialog: a dialog when
// the documents can't be written (each kind of failure once, in plain words), a
// short banner when saving works again, and the dialog of a data folder that
// another Torvane holds, which only offers to quit. It reads SaveHealth; it saves
// nothing itself.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_label.h"

class Dialog;

class SaveNotice : public Control {
public:
    // How long "Saving works again" stays before it fades.
    static constexpr double BANNER_SECONDS = 4.0;

    // `quit` ends the app (the folder-in-use dialog's Quit).
    explicit SaveNotice(std::function<void()> quit = nullptr);
    const char* type_name() const override { return "SaveNotice"; }

    // Called every frame: shows the notices SaveHealth has for the player, and the
    // folder-in-use dialog once App finds the folder held by another Torvane.
    void update(double delta);
    // Seconds until update() has something to do if nothing else happens: the
    // banner's fade, and a look for news of the writes (which come from another
    // thread, or from the page's storage) a few times a second while any may come.
    double next_due() const;
    // The data folder `folder` is held by another Torvane: a dialog with Quit (in a
    // browser, another tab: a dialog offering to play here instead).
    void show_folder_in_use(const std::string& folder);

    void layout_children() override;

private:
    void _show_banner(const std::string& text);

    std::function<void()> _quit;
    PanelContainer* _banner = nullptr;
    Label* _banner_text = nullptr;
    double _banner_left = 0.0;
    bool _in_use_shown = false;
};
