// Reduction of an image to the size of another: integer quarter and half steps while the ratio
// allows them, then one bilinear resize.

#include "kit/image/scoped_image.h"
#include "multiframe/engine/image_stab4.h"
#include "multiframe/imagefunc/image_func.h"

using namespace praxon;

extern "C" KitStatus qrv_istab4_ImageStab4_shrinkToSize(qrv_istab4_ImageStab4* engine, qrv_istab4_Image* dst,
                                                        const qrv_istab4_Image* src) {
  if (!engine || !dst || !src || dst->width < 1 || dst->height < 1) return STATUS_BAD_ARGUMENT;
  const int32_t rx = src->width / dst->width;
  const int32_t ry = src->height / dst->height;
  const int32_t factor = rx >= 4 && ry >= 4 ? 4 : rx > 2 && ry > 2 ? 2 : 1;
  if (factor == 1) return qrv_istab4_ImageProc_resizeImage(engine->imageProc, dst, src);
  // Each level's temporary lives until the levels below it have returned.
  ScopedImage step(engine->env);
  PRAXON_TRY(step.init((src->width / factor) & ~1, (src->height / factor) & ~1, src->format));
  if (factor == 4)
    PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_shrink4(engine->executor, step.get(), src));
  else if (engine->pel)
    PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(engine->pel, step.get(), src));
  else
    PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_shrink2(engine->executor, step.get(), src));
  return qrv_istab4_ImageStab4_shrinkToSize(engine, dst, step.get());
}
