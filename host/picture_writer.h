#pragma once
// Writing frames, and the pictures that the program composes, by the output's extension: .png (by
// libpng: 8-bit RGB), .jpg or .jpeg (by libjpeg: quality 95, the colour at full resolution) or a raw
// .nv21 frame. Pictures are converted and encoded a row at a time straight into the temporary of the
// replaced file (replace_file.h), so that a write takes a few rows of memory beside the frame, whatever
// the frame's size.

#include <cstdint>
#include <functional>
#include <string>

#include "frame_io.h"

namespace praxon::host {

// Fails unless the name ends in an extension that writeFrame knows and the file could be replaced
// (replace_file.h); call it before any work is done.
void checkOutputName(const std::string& path);

// Fails unless a picture of `width` x `height` can be written to `path`: a JPEG's sides are at most
// 65500 pixels, as JPEG decoders take them. Call it as soon as the size is known, before the work.
void checkOutputSize(const std::string& path, long long width, long long height);

// Writes `frame`, replacing `path` whole or not at all; the error names the reason, and too little
// memory to encode the picture is one of them.
void writeFrame(const std::string& path, const Frame& frame);

// Row `y` of a frame as 3 x width bytes of interleaved 8-bit RGB, by full-range BT.601, each chroma
// pair serving its 2x2 block.
void frameRowToRgb(const Frame& frame, int y, uint8_t* rgb);

// Fills row `y` of a picture with 3 x width bytes of interleaved 8-bit RGB.
using RgbRows = std::function<void(int y, uint8_t* rgb)>;

// A picture given row by row (each once, from the top), written as writeFrame does; a .nv21 gets the
// frame of the whole picture (fromRgb).
void writeRgb(const std::string& path, int width, int height, const RgbRows& rows);

}  // namespace praxon::host
