// The clipboard's state within the process.
#pragma once

// Back to a fresh process's clipboard (tests): closed, empty, its blocks freed.
void resetClipboard();
