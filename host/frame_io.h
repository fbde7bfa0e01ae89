#pragma once
// Frames as the camera stack hands them over: YVU 4:2:0 semi-planar ("NV21"), a luma plane and one
// plane of interleaved V, U pairs at half height, both with the same stride.

#include <cstdint>
#include <memory>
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

// How an opened file's pixels are read (PNG, JPEG or raw); frame_io.cpp has the kinds.
struct PictureDecoder;

// A file opened to be read as a frame. Opening reads only what gives the frame's size: the length of a
// raw .nv21 file (of `rawSize`) or the picture's header, so a file that is no picture is refused from
// its first bytes, however long. read() then decodes the pixels of the same open file, once, and the
// frame is of that size. PNG and JPEG are told apart by their first bytes, not by the name; they are
// converted with full-range BT.601. A JPEG is read as it is shown: turned or mirrored as its EXIF
// orientation says, so that its size, and the points measured on it, are those of the picture a viewer
// shows (a PNG is read as stored). Pictures of odd width or height lose their last column or row as
// shown, since the frames pair rows and columns.
//
// Memory follows what the file's data proves, not what its header states: the frame is committed once
// the rows decoded hold a sixteenth of it, and decoding stops at the first sign that the data ended or
// is damaged.
//
// Fails with one line that names the file and the reason: a missing or unreadable file, a directory,
// a raw file of another length, a picture too large to hand to the library (its bytes beyond 2^31 - 1,
// or a side beyond 65535), a file that ends early, damaged pixel data (a checksum that does not match,
// data that does not decode, a JPEG of more scans than any picture needs or whose scans repeat one
// another), or too little memory.
class FrameReader {
 public:
  explicit FrameReader(const std::string& path, std::optional<std::pair<int, int>> rawSize = std::nullopt);
  ~FrameReader();
  FrameReader(FrameReader&&) noexcept;
  FrameReader& operator=(FrameReader&&) noexcept;

  std::pair<int, int> size() const { return size_; }
  Frame read();  // once

 private:
  std::string path_;
  std::pair<int, int> size_{};
  std::unique_ptr<PictureDecoder> decoder_;
};

// Whether the name is that of a raw .nv21 frame, which has no size of its own.
bool isRawFrameName(const std::string& path);

// The extension of a file's name in lower case, without its dot; empty when it has none.
std::string extensionOf(const std::string& path);

// The nearest of the bytes 0 to 255.
uint8_t clampByte(double v);

// A frame of interleaved 8-bit RGB, for pictures that the program composes (picture_writer.h has the
// way back).
Frame fromRgb(const uint8_t* rgb, int width, int height);

}  // namespace praxon::host
