/*
 * Windows gets an InterruptCleanup whose methods all do nothing, so callers need no platform
 * check.
 */
#ifdef _WIN32

#include "support/interrupt_cleanup.h"

InterruptCleanup::InterruptCleanup() {}
InterruptCleanup::~InterruptCleanup() {}
void InterruptCleanup::add(const String&) {}
void InterruptCleanup::clear() {}
void InterruptCleanup::hold() {}
void InterruptCleanup::release() {}

#endif
