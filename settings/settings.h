// Settings: everything the user chooses for one conversion, the card's part and the
// television's part together. The window, the batch options and a settings file all describe a
// conversion by one of these; it sits above model/ and ntsc/ so that both front ends reach it.
#pragma once

#include "model/matcher_settings.h"
#include "ntsc/television_settings.h"

struct Settings {
    MatcherSettings matcher;
    TelevisionSettings television;

    // Throws an Exception naming the first bad field.
    void validate() const {
        matcher.validate();
        television.validate();
    }

    bool operator==(const Settings&) const = default;
};
