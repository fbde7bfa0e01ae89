/* The picture decoder and encoder that the host program uses, compiled into the reader's target so that
   the fuzzer sees its branches as well. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
