// What every decoder of picture/ shares: the size check before anything is allocated and the
// step from the decoder's pixels to the program's RGB bitmap.
#pragma once

#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"

// Throws path + " is too large (W by H pixels): ..." for a picture the program cannot hold (the
// PNG reader's limits), and "Error reading: " + path + ": no pixels" for an empty one. path is
// the file's name as messages write it (messageText).
void checkDecodedSize(const String& path, long long width, long long height);

// Rows of 8-bit RGBA, alpha composited over black as the PNG reader does: a fully transparent
// pixel is black, an opaque one unchanged.
Bitmap<Vector3<Byte>> pictureFromRGBA(const Byte* rgba, int width, int height);

// "Error reading: " + path + ": " + reason, the form every decoder reports a broken file in.
String readingError(const String& path, const char* reason);
