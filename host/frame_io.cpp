#include "frame_io.h"

#include <fcntl.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli.h"
#include "replace_file.h"

namespace praxon::host {
namespace {

// The library describes a frame's planes with 32-bit sizes.
constexpr long long kLargestFrameBytes = 0x7fffffff;

uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string reason() { return std::strerror(errno); }

// The bytes of a 4:2:0 frame of even sides, each within 32 bits (so that the product cannot overflow).
long long frameBytes(long long width, long long height) { return width * height / 2 * 3; }

// A file opened for reading and closed on every path.
struct File {
  std::FILE* f;
  explicit File(const std::string& path) : f(std::fopen(path.c_str(), "rb")) {}
  ~File() {
    if (f) std::fclose(f);
  }
};

// A regular file that exists and can be read, and its length.
long long inputLength(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw UsageError("cannot read " + path + ": " + reason());
  if (S_ISDIR(st.st_mode)) throw UsageError(path + " is a directory, not a picture");
  if (!S_ISREG(st.st_mode)) throw UsageError(path + " is not a regular file");
  return st.st_size;
}

// What makes a JPEG unsafe for the decoder, or nullptr. The decoder takes a Huffman table's counts
// as they stand and writes one entry per symbol into tables of 256, so a table that codes more would
// overrun them. It also decodes a scan with whatever its tables hold, defined or not: a scan that names
// a Huffman table, or a component whose quantization table, no segment before it defined, would be read
// from memory that was never written. Such pictures are refused before the decoder sees them.
// Markers are found as the decoder finds them: after a scan, at the first 0xFF not followed by 0 (a
// stuffed byte), 0xFF (a fill byte) or a restart. Anything that is not a JPEG passes, and so does what
// the decoder refuses by itself (unknown table numbers, short segments).
const char* jpegDamage(const std::vector<uint8_t>& b) {
  const size_t n = b.size();
  // The start marker, after any number of fill bytes, as the decoder reads it.
  size_t i = 1;
  while (i < n && b[i] == 0xFF) ++i;
  if (n < 2 || b[0] != 0xFF || i == n || b[i] != 0xD8) return nullptr;
  ++i;
  bool huffman[2][4] = {}, quantization[4] = {};
  std::vector<std::pair<uint8_t, uint8_t>> components;  // id and quantization table, of the first frame
  bool frame = false, progressive = false;
  while (i + 1 < n) {
    const uint8_t m = b[i + 1];
    if (b[i] != 0xFF || m == 0xFF) {
      ++i;
      continue;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      i += 2;
      continue;
    }
    if (m == 0xD9 || i + 3 >= n) return nullptr;
    const size_t end = i + 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
    const size_t last = std::min(end, n);
    if (m == 0xC4) {
      for (size_t t = i + 4; t < end;) {
        if (t + 17 > end || end > n) return "a Huffman table of the JPEG is damaged";
        size_t symbols = 0;
        for (size_t k = 1; k <= 16; ++k) symbols += b[t + k];
        if (symbols > 256) return "a Huffman table of the JPEG is damaged";
        if (b[t] >> 4 <= 1 && (b[t] & 15) <= 3) huffman[b[t] >> 4][b[t] & 15] = true;
        t += 17 + symbols;
      }
    } else if (m == 0xDB) {
      for (size_t t = i + 4; t < last; t += 65 + 64 * (b[t] >> 4 == 1))
        if ((b[t] & 15) <= 3) quantization[b[t] & 15] = true;
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && !frame) {
      frame = true;
      progressive = m == 0xC2;
      if (i + 9 < last)
        for (size_t c = i + 10; c + 2 < last && components.size() < b[i + 9]; c += 3)
          components.emplace_back(b[c], b[c + 2]);
    } else if (m == 0xDA && frame && i + 4 < last) {
      const size_t count = b[i + 4], spectral = i + 5 + 2 * count;
      if (spectral + 2 >= last) return nullptr;
      const bool dc = !progressive || (b[spectral] == 0 && b[spectral + 2] >> 4 == 0);
      const bool ac = !progressive || b[spectral] > 0;
      for (size_t c = i + 5; c < spectral; c += 2) {
        const uint8_t dcTable = b[c + 1] >> 4, acTable = b[c + 1] & 15;
        if (dcTable > 3 || acTable > 3) return nullptr;
        if ((dc && !huffman[0][dcTable]) || (ac && !huffman[1][acTable]))
          return "a scan of the JPEG uses a Huffman table that the file does not define";
        for (const auto& [id, table] : components)
          if (id == b[c] && table <= 3 && !quantization[table])
            return "a scan of the JPEG uses a quantization table that the file does not define";
      }
    }
    i = std::max(end, i + 4);
  }
  return nullptr;
}

// A picture's bytes, refused when the decoder could not read them safely.
void checkPicture(const std::string& path, std::FILE* f, long long length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  bytes.resize(got);
  if (std::ferror(f) || std::fseek(f, 0, SEEK_SET) != 0)
    throw UsageError("cannot read " + path + ": " + reason());
  if (const char* damage = jpegDamage(bytes)) throw UsageError("cannot read " + path + ": " + damage);
}

void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

Frame makeFrame(int width, int height) {
  Frame f;
  f.width = width;
  f.height = height;
  f.bytes.assign(static_cast<size_t>(width) * height * 3 / 2, 0);
  return f;
}

Frame fromRgb(const uint8_t* rgb, int width, int height) {
  Frame f = makeFrame(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
      f.luma()[static_cast<size_t>(y) * width + x] = clampByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    }
  }
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      double r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        const uint8_t* p = rgb + (static_cast<size_t>(2 * y + k / 2) * width + 2 * x + k % 2) * 3;
        r += p[0] / 4.0;
        g += p[1] / 4.0;
        b += p[2] / 4.0;
      }
      uint8_t* vu = f.chroma() + static_cast<size_t>(y) * width + 2 * x;
      vu[0] = clampByte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
      vu[1] = clampByte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    }
  }
  return f;
}

std::vector<uint8_t> toRgb(const Frame& f) {
  std::vector<uint8_t> rgb(static_cast<size_t>(f.width) * f.height * 3);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const double luma = f.luma()[static_cast<size_t>(y) * f.width + x];
      const uint8_t* vu = f.chroma() + static_cast<size_t>(y / 2) * f.width + (x & ~1);
      const double v = vu[0] - 128.0, u = vu[1] - 128.0;
      uint8_t* p = rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
      p[0] = clampByte(luma + 1.402 * v);
      p[1] = clampByte(luma - 0.344136 * u - 0.714136 * v);
      p[2] = clampByte(luma + 1.772 * u);
    }
  }
  return rgb;
}

std::pair<int, int> frameSize(const std::string& path, std::optional<std::pair<int, int>> rawSize) {
  const long long length = inputLength(path);
  if (extensionOf(path) == "nv21") {
    if (!rawSize) throw UsageError(path + ": a raw .nv21 frame needs --size WIDTHxHEIGHT");
    const auto [w, h] = *rawSize;
    if (w % 2 || h % 2) throw UsageError(path + ": a raw frame needs an even width and height");
    const long long expected = frameBytes(w, h);
    if (length != expected)
      throw UsageError(path + ": " + std::to_string(length) + " bytes, but a " + sizeText(w, h) +
                       " frame takes " + std::to_string(expected));
    if (expected > kLargestFrameBytes)
      throw UsageError(path + ": frames of " + sizeText(w, h) + " are larger than the library takes (2 GiB)");
    return *rawSize;
  }
  File file(path);
  if (!file.f) throw UsageError("cannot read " + path + ": " + reason());
  checkPicture(path, file.f, length);
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_file(file.f, &w, &h, &channels))
    throw UsageError("cannot read " + path + ": not a PNG or JPEG picture (" + stbi_failure_reason() + ")");
  const int evenW = w & ~1, evenH = h & ~1;
  if (evenW < 2 || evenH < 2) throw UsageError(path + ": the picture is smaller than 2x2");
  if (frameBytes(evenW, evenH) > kLargestFrameBytes || w > 65535 || h > 65535)
    throw UsageError(path + ": a picture of " + sizeText(w, h) + " is larger than the library takes");
  return {evenW, evenH};
}

Frame readFrame(const std::string& path, std::optional<std::pair<int, int>> rawSize) {
  const auto [evenW, evenH] = frameSize(path, rawSize);
  File file(path);
  if (!file.f) throw UsageError("cannot read " + path + ": " + reason());
  if (extensionOf(path) == "nv21") {
    Frame f = makeFrame(evenW, evenH);
    if (std::fread(f.bytes.data(), 1, f.bytes.size(), file.f) != f.bytes.size())
      throw UsageError("cannot read " + path + ": " +
                       (std::ferror(file.f) ? reason() : "the file is shorter than it was"));
    return f;
  }
  int w = 0, h = 0, channels = 0;
  const std::unique_ptr<uint8_t, void (*)(void*)> rgb(stbi_load_from_file(file.f, &w, &h, &channels, 3),
                                                      stbi_image_free);
  if (!rgb) throw UsageError("cannot read " + path + ": " + stbi_failure_reason());
  if ((w & ~1) != evenW || (h & ~1) != evenH)
    throw UsageError("cannot read " + path + ": it changed while read");
  std::vector<uint8_t> cropped(static_cast<size_t>(evenW) * evenH * 3);
  for (int y = 0; y < evenH; ++y)
    std::copy_n(rgb.get() + static_cast<size_t>(y) * w * 3, static_cast<size_t>(evenW) * 3,
                cropped.data() + static_cast<size_t>(y) * evenW * 3);
  return fromRgb(cropped.data(), evenW, evenH);
}

bool isRawFrameName(const std::string& path) { return extensionOf(path) == "nv21"; }

void checkOutputName(const std::string& path) {
  const std::string ext = extensionOf(path);
  if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "nv21")
    throw UsageError(path + ": the output must end in .png, .jpg or .nv21");
  checkReplaceable(path);
}

void writeRgb(const std::string& path, const uint8_t* rgb, int width, int height) {
  checkOutputName(path);
  const std::string ext = extensionOf(path);
  if (ext == "nv21") {
    writeFrame(path, fromRgb(rgb, width, height));
    return;
  }
  std::vector<uint8_t> bytes;
  const int encoded = ext == "png"
                          ? stbi_write_png_to_func(appendBytes, &bytes, width, height, 3, rgb, width * 3)
                          : stbi_write_jpg_to_func(appendBytes, &bytes, width, height, 3, rgb, 95);
  if (!encoded || bytes.empty())
    throw UsageError("cannot write " + path + ": the picture could not be encoded");
  replaceFile(path, bytes);
}

void writeFrame(const std::string& path, const Frame& frame) {
  checkOutputName(path);
  if (extensionOf(path) == "nv21") {
    replaceFile(path, frame.bytes);
    return;
  }
  const std::vector<uint8_t> rgb = toRgb(frame);
  writeRgb(path, rgb.data(), frame.width, frame.height);
}

}  // namespace praxon::host
