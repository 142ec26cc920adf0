/* The BMP and GIF decoders of stb_image (Debian's libstb-dev), compiled here rather than taken
   from libstb.so so that the Windows build runs the same code. Nothing else of stb_image is
   built: PNG and JPEG have their own libraries. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#include "stb_image.h"
