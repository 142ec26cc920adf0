#pragma once

#include "support/string.h"

// A command line that cannot be run; the message names the option at fault.
class UsageError {
public:
    explicit UsageError(const String& message) : text(message) {}
    const String& message() const { return text; }

private:
    String text;
};
