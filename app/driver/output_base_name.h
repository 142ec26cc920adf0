// The common start of the output file names.
#pragma once

#include "support/string.h"

// The input name without the extension of its file-name part: everything before the last '.'
// that follows the last path separator ('/', and '\\' on Windows). A name whose file-name part
// has no '.' is kept whole, so "dir.b/pic" gives "dir.b/pic" and the outputs stay beside the
// picture.
String outputBaseName(const String& inputName);
