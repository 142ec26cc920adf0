// SettingToggle: an on/off push button with its caption that hands its new state to its owner
// through onClick. The system has already flipped the check state when the click arrives.
#pragma once

#include "support/string.h"
#include "toolkit/toggle_button.h"

#include <functional>

class SettingToggle : public ToggleButton {
public:
    void setCaption(const String& text) { caption = text; }

    void create() override { createToggle(caption); }
    void clicked() override {
        if (onClick)
            onClick(checked());
    }

    std::function<void(bool checked)> onClick;

private:
    String caption;
};
