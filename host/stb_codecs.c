/* The picture codecs, compiled here from the system's single-file headers, so that every build of the
   program, the ARM one too, carries its own. The program reads PNG and JPEG only: the decoders of the
   other formats are left out, since some of them take almost any file for one of theirs (a few bytes
   can pass as a huge Targa picture). The decoder's memory starts cleared: a damaged file that makes it
   read what it never wrote (a table that the file leaves undefined, a colour plane that no scan
   fills) then reads zeros, the same on every run, instead of whatever the heap held. */
#include <stdlib.h>
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(p, size) realloc(p, size)
#define STBI_FREE(p) free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
