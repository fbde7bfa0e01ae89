// Channel maps, from the format table.

#include "kit/image/channel_map.h"

#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

// The table's positions for a format of the family, or the preset when the format is another one.
ChannelPositions positions(int32_t format, FormatFamily family, ChannelPositions preset) {
  // An unknown format gives a null entry, so the pointer is tested before the family is read.
  // Either miss returns the preset, without any error, and callers that must report a foreign
  // format test the family themselves.
  const FormatInfo* f = formatInfo(format);
  if (!f || f->family != family) return preset;
  ChannelPositions p{};
  // All four entries are copied even for families with three channels, whose callers read only the
  // first three.
  for (int i = 0; i < 4; ++i) p.c[i] = f->channels[i];
  return p;
}

bool isThreeByte(int32_t format) { return isFamily(format, FormatFamily::ThreeByteRgb); }

}  // namespace

ChannelPositions fourBytePositions(int32_t format) {
  return positions(format, FormatFamily::FourByte, {{0, 1, 2, 3}});
}
ChannelPositions yuv422Positions(int32_t format) {
  return positions(format, FormatFamily::Yuv422Interleaved, {{0, 1, 2, 3}});
}
ChannelPositions yuv444Positions(int32_t format) {
  return positions(format, FormatFamily::Yuv444Interleaved, {{0, 1, 2, 0}});
}
ChannelPositions threeBytePositions(const qrv_istab4_Image& image) {
  // The all-zero preset puts a foreign format's three channels on byte 0, which
  // qrv_istab4_ImageRgb888_clear also relies on for such images.
  return positions(image.format, FormatFamily::ThreeByteRgb, {{0, 0, 0, 0}});
}

}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageUint8888_getUint8888Index(int32_t* b, int32_t* g, int32_t* r, int32_t* a,
                                                    int32_t format) {
  if (!b || !g || !r || !a) return STATUS_BAD_ARGUMENT;
  // The family is tested before the lookup because fourBytePositions would answer a foreign format
  // with the preset 0, 1, 2, 3, which looks like a valid map. Returning here also leaves the
  // outputs untouched.
  if (!isFamily(format, FormatFamily::FourByte)) return STATUS_UNSUPPORTED;
  const ChannelPositions p = fourBytePositions(format);
  *b = p.c[0];
  *g = p.c[1];
  *r = p.c[2];
  *a = p.c[3];
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageYuv422Interleaved_getYuvIndex(int32_t* y0, int32_t* y1, int32_t* u, int32_t* v,
                                                        int32_t format) {
  if (!y0 || !y1 || !u || !v) return STATUS_BAD_ARGUMENT;
  if (!isFamily(format, FormatFamily::Yuv422Interleaved)) return STATUS_UNSUPPORTED;
  const ChannelPositions p = yuv422Positions(format);
  *y0 = p.c[0];
  *y1 = p.c[1];
  *u = p.c[2];
  *v = p.c[3];
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageYuv444Interleaved_getYuvIndex(int32_t* y, int32_t* u, int32_t* v, int32_t format) {
  if (!y || !u || !v) return STATUS_BAD_ARGUMENT;
  if (!isFamily(format, FormatFamily::Yuv444Interleaved)) return STATUS_UNSUPPORTED;
  const ChannelPositions p = yuv444Positions(format);
  *y = p.c[0];
  *u = p.c[1];
  *v = p.c[2];
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageRgb888_getRgbIndex(const qrv_istab4_Image* image, int32_t* r, int32_t* g,
                                             int32_t* b) {
  if (!image || !r || !g || !b) return STATUS_BAD_ARGUMENT;
  // The stores come before the family test, so a foreign format leaves three zeros behind along
  // with STATUS_UNSUPPORTED. Moving the test up would change what callers find in their outputs.
  const ChannelPositions p = threeBytePositions(*image);
  *r = p.c[0];
  *g = p.c[1];
  *b = p.c[2];
  return isThreeByte(image->format) ? STATUS_OK : STATUS_UNSUPPORTED;
}

}  // extern "C"
