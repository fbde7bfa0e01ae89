/* The picture writers, compiled here from the system's single-file header, so that every build of the
   program, the ARM one too, carries its own. Reading is done by libpng and libjpeg, which check what
   they read. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
