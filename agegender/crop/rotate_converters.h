#pragma once
// Rotating and scaling colour converters: a region of a frame resampled into a small image while
// turned by whole degrees, scaled about chosen centres and converted to gray or to B, G, R bytes.
//
// Output pixel (i, j) samples the frame at
//   xs = srcCx + (i - dstCx) cos / xScale + (j - dstCy) sin / yScale
//   ys = srcCy - (i - dstCx) sin / xScale + (j - dstCy) cos / yScale
// so an output row runs through the frame along (cos, -sin): 0 degrees keeps the frame's orientation,
// 90 runs the rows up the frame. Samples are bilinear; outside the frame the nearest edge pixel is
// repeated, so every output pixel is written. Scales are output pixels per frame pixel. With the
// mirror flag each output row is written right to left.
//
// All return 0, or 3 for a frame format they do not read (nothing written). The gray converters read
// 0x201, 0x501, 0x502, 0x601, 0x603, 0x605, 0x701, 0x801, 0x802 and 0x803; the BGR888 converter the six
// formats of the engine, 0x201, 0x501, 0x601, 0x605, 0x801 and 0x802.

#include <praxon/host_types.h>

#include <cstdint>

extern "C" {

// aOut, bOut, x0Out, y0Out (each may be null) receive the mapping in 16.16: 65536 cos / scale,
// 65536 sin / scale and the frame position of output pixel (0, 0).
int32_t qvkSizeColorRotate_ToGray8(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch,
                                   const TQVL_OFFSCREEN* source, int32_t mirror, int32_t degrees,
                                   int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy, float scale,
                                   int32_t* aOut, int32_t* bOut, int32_t* x0Out, int32_t* y0Out);
// The same mapping stepped in 16.16 fixed point.
int32_t qvkSizeColorRotate_ToGray8_Fix(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch,
                                       const TQVL_OFFSCREEN* source, int32_t mirror, int32_t degrees,
                                       int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
                                       float scale, int32_t* aOut, int32_t* bOut, int32_t* x0Out,
                                       int32_t* y0Out);
int32_t qvkSizeColorRotate_ToBGR888(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch,
                                    const TQVL_OFFSCREEN* source, int32_t mirror, int32_t degrees,
                                    int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy, float xScale,
                                    float yScale);
// The BGR888 paths of two formats under their own names, the frame's arguments first.
int32_t qvkSizeColorRotate_ToBGR888_I420(const TQVL_OFFSCREEN* source, int32_t mirror, int32_t degrees,
                                         int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
                                         float xScale, float yScale, uint8_t* dst, int32_t dstW, int32_t dstH,
                                         int32_t dstPitch);
int32_t qvkSizeColorRotate_ToBGR888_YUYV(const TQVL_OFFSCREEN* source, int32_t mirror, int32_t degrees,
                                         int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
                                         float xScale, float yScale, uint8_t* dst, int32_t dstW, int32_t dstH,
                                         int32_t dstPitch);

// 16.16 bilinear resize without rotation; the top-left corners coincide.
int32_t qvkResize_Gray8(const uint8_t* src, int32_t srcW, int32_t srcH, int32_t srcPitch, uint8_t* dst,
                        int32_t dstW, int32_t dstH, int32_t dstPitch);
// Flips of width x height byte planes sharing one pitch; the planes must not overlap. The first
// reverses each row, the second turns the plane by half a turn, the third reverses the row order.
int32_t qvkFlipImageVertical(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t pitch);
int32_t qvkFlipImageVerticalAndHorizon(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                       int32_t pitch);
int32_t qvkFlipImageHorizon(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t pitch);

}  // extern "C"
