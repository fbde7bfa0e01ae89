/* The picture codecs, compiled here from the system's single-file headers, so that every build of the
   program, the ARM one too, carries its own. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
