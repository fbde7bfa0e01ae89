#pragma once
// Frames as the camera stack hands them over: YVU 4:2:0 semi-planar ("NV21"), a luma plane and one
// plane of interleaved V, U pairs at half height, both with the same stride.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace praxon::host {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // luma rows, then chroma rows; stride = width

  int stride() const { return width; }
  uint8_t* luma() { return bytes.data(); }
  uint8_t* chroma() { return bytes.data() + static_cast<size_t>(width) * height; }
  const uint8_t* luma() const { return bytes.data(); }
  const uint8_t* chroma() const { return bytes.data() + static_cast<size_t>(width) * height; }
};

Frame makeFrame(int width, int height);

// The size of the frame that readFrame would make of a file, found from the file's length (a raw
// .nv21 of `rawSize`) or the picture's header, before any pixel is read. Fails with the reason for a
// missing or unreadable file, a directory, a raw file of another length, or a picture too large to
// hand to the library (its bytes beyond 2^31 - 1).
std::pair<int, int> frameSize(const std::string& path,
                              std::optional<std::pair<int, int>> rawSize = std::nullopt);

// Reads a PNG or JPEG (converted with full-range BT.601) or, with a size, a raw .nv21 file, after the
// checks of frameSize. Pictures of odd width or height lose their last column or row, since the
// frames pair rows and columns.
Frame readFrame(const std::string& path, std::optional<std::pair<int, int>> rawSize = std::nullopt);

// Whether the name is that of a raw .nv21 frame, which has no size of its own.
bool isRawFrameName(const std::string& path);

// Fails unless the name ends in an extension that writeFrame knows and the file could be replaced
// (replace_file.h); call it before any work is done.
void checkOutputName(const std::string& path);

// Writes by the name's extension: .png, .jpg/.jpeg or .nv21, replacing `path` whole or not at all
// (replace_file.h); the error names the reason.
void writeFrame(const std::string& path, const Frame& frame);

// Interleaved 8-bit RGB of a frame and back, for pictures that the program composes.
std::vector<uint8_t> toRgb(const Frame& frame);
Frame fromRgb(const uint8_t* rgb, int width, int height);
void writeRgb(const std::string& path, const uint8_t* rgb, int width, int height);

}  // namespace praxon::host
