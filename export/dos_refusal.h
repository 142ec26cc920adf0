// The card cannot show what the match chose: the message says which rows and what to change.
// Kept apart from the other failures so that a front end can still count the conversion's
// own outputs as written.
#pragma once

#include "support/exception.h"

class DosRefusal : public Exception {
public:
    explicit DosRefusal(const String& message) : Exception(message) {}
};
