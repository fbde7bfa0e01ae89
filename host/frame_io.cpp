#include "frame_io.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "cli.h"

namespace praxon::host {
namespace {

uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

std::string extensionOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Writes through a temporary file in the same folder and renames it over the target.
template <class WriteFn>
void writeWhole(const std::string& path, WriteFn write) {
  const std::string temporary = path + ".partial";
  if (!write(temporary)) {
    std::remove(temporary.c_str());
    throw UsageError("cannot write " + path);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw UsageError("cannot write " + path);
  }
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

Frame readFrame(const std::string& path, std::optional<std::pair<int, int>> rawSize) {
  if (extensionOf(path) == "nv21") {
    if (!rawSize) throw UsageError(path + ": a raw .nv21 frame needs --size WIDTHxHEIGHT");
    const auto [w, h] = *rawSize;
    if (w % 2 || h % 2) throw UsageError(path + ": a raw frame needs an even width and height");
    Frame f = makeFrame(w, h);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw UsageError("cannot read " + path);
    if (static_cast<size_t>(in.tellg()) != f.bytes.size())
      throw UsageError(path + ": " + std::to_string(in.tellg()) + " bytes, but " + std::to_string(w) + "x" +
                       std::to_string(h) + " takes " + std::to_string(f.bytes.size()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    return f;
  }
  int w = 0, h = 0, channels = 0;
  uint8_t* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!rgb) throw UsageError("cannot read " + path + ": " + stbi_failure_reason());
  const int evenW = w & ~1, evenH = h & ~1;
  if (evenW < 2 || evenH < 2) {
    stbi_image_free(rgb);
    throw UsageError(path + ": the picture is smaller than 2x2");
  }
  std::vector<uint8_t> cropped(static_cast<size_t>(evenW) * evenH * 3);
  for (int y = 0; y < evenH; ++y)
    std::copy_n(rgb + static_cast<size_t>(y) * w * 3, static_cast<size_t>(evenW) * 3,
                cropped.data() + static_cast<size_t>(y) * evenW * 3);
  stbi_image_free(rgb);
  return fromRgb(cropped.data(), evenW, evenH);
}

void checkOutputName(const std::string& path) {
  const std::string ext = extensionOf(path);
  if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "nv21")
    throw UsageError(path + ": the output must end in .png, .jpg or .nv21");
}

void writeRgb(const std::string& path, const uint8_t* rgb, int width, int height) {
  checkOutputName(path);
  const std::string ext = extensionOf(path);
  if (ext == "nv21") {
    writeFrame(path, fromRgb(rgb, width, height));
    return;
  }
  writeWhole(path, [&](const std::string& to) {
    if (ext == "png") return stbi_write_png(to.c_str(), width, height, 3, rgb, width * 3) != 0;
    return stbi_write_jpg(to.c_str(), width, height, 3, rgb, 95) != 0;
  });
}

void writeFrame(const std::string& path, const Frame& frame) {
  checkOutputName(path);
  if (extensionOf(path) == "nv21") {
    writeWhole(path, [&](const std::string& to) {
      std::ofstream out(to, std::ios::binary);
      out.write(reinterpret_cast<const char*>(frame.bytes.data()),
                static_cast<std::streamsize>(frame.bytes.size()));
      return static_cast<bool>(out.flush());
    });
    return;
  }
  const std::vector<uint8_t> rgb = toRgb(frame);
  writeRgb(path, rgb.data(), frame.width, frame.height);
}

}  // namespace praxon::host
