/* stb_image_resize (Debian's libstb-dev), compiled here so that both builds resample with the
   same code. */
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
