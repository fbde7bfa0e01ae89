#include "frame_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The codecs' headers take the standard I/O declarations from before them, and libjpeg's messages
// take its configuration.
#include <jpeglib.h>
#include <png.h>

#include <jerror.h>

#include "cli.h"

namespace praxon::host {
namespace {

// The library describes a frame's planes with 32-bit sizes.
constexpr long long kLargestFrameBytes = 0x7fffffff;

}  // namespace

uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

namespace {

std::string reason() { return std::strerror(errno); }

// The bytes of a 4:2:0 frame of even sides, each within 32 bits (so that the product cannot overflow).
long long frameBytes(long long width, long long height) { return width * height / 2 * 3; }

// A regular file that exists and can be read, and its length.
long long inputLength(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw UsageError("cannot read " + path + ": " + reason());
  if (S_ISDIR(st.st_mode)) throw UsageError(path + " is a directory, not a picture");
  if (!S_ISREG(st.st_mode)) throw UsageError(path + " is not a regular file");
  return st.st_size;
}

// The full-range BT.601 luma of a pixel of interleaved 8-bit RGB.
uint8_t lumaOf(const uint8_t* p) { return clampByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]); }

// The V, U pair of a 2x2 block whose red, green and blue add up to `r`, `g` and `b`: the chroma of
// the block's mean colour (each sum a quarter of it exactly, as all are below 1024).
void chromaOfSums(unsigned r, unsigned g, unsigned b, uint8_t* vu) {
  const double mr = r / 4.0, mg = g / 4.0, mb = b / 4.0;
  vu[0] = clampByte(128 + 0.5 * mr - 0.418688 * mg - 0.081312 * mb);
  vu[1] = clampByte(128 - 0.168736 * mr - 0.331264 * mg + 0.5 * mb);
}

// The V, U pair of the 2x2 block of these four pixels.
void chromaOf(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, uint8_t* vu) {
  chromaOfSums(a[0] + b[0] + c[0] + d[0], a[1] + b[1] + c[1] + d[1], a[2] + b[2] + c[2] + d[2], vu);
}

// A row of interleaved 8-bit RGB into a row of full-range BT.601 luma.
void rgbRowIntoLuma(const uint8_t* rgb, uint8_t* luma, int width) {
  for (int x = 0; x < width; ++x) luma[x] = lumaOf(rgb + static_cast<size_t>(x) * 3);
}

// One pair of rows of interleaved 8-bit RGB (each at least the frame's width) into rows 2 * `y` and
// 2 * `y` + 1 of the frame and its chroma row `y`, each 2x2 block's colour averaged.
void rgbRowsIntoFrame(const uint8_t* top, const uint8_t* bottom, int y, Frame& f) {
  const int width = f.width;
  uint8_t* luma = f.luma() + static_cast<size_t>(2 * y) * width;
  rgbRowIntoLuma(top, luma, width);
  rgbRowIntoLuma(bottom, luma + width, width);
  uint8_t* vu = f.chroma() + static_cast<size_t>(y) * width;
  for (int x = 0; x < width / 2; ++x) {
    const size_t at = static_cast<size_t>(2 * x) * 3;
    chromaOf(top + at, top + at + 3, bottom + at, bottom + at + 3, vu + 2 * x);
  }
}

[[noreturn]] void unreadable(const std::string& path, const std::string& why) {
  throw UsageError("cannot read " + path + ": " + why);
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Where a decoder's pixels go: the frame of the picture as it is shown. The rows arrive as the file
// stores them, and are turned as its orientation says (the EXIF values 1 to 8: 1 as stored, 2 mirrored,
// 3 turned by 180 degrees, 4 flipped, 5 to 8 with rows and columns exchanged, turned by 90 degrees
// clockwise for 6 and counterclockwise for 8); a last column or row beyond the frame's even sides is
// dropped.
//
// The frame's memory is committed only once the pixels decoded so far prove a sixteenth of it (kept
// aside until then, as decoded), or the picture ends: a file whose header states more than its data
// holds fails with about the memory of the rows it holds, and a sound one is read with the memory of
// its frame and a sixteenth.
class FrameBuilder {
 public:
  // `frame` has the shown picture's even sides, and no bytes yet.
  FrameBuilder(Frame& frame, int storedWidth, int storedHeight, int orientation)
      : frame_(frame), storedWidth_(storedWidth), storedHeight_(storedHeight), orientation_(orientation) {
    const size_t row = static_cast<size_t>(storedWidth) * 3;
    previous_.resize(row);
    if (mirrored() && !turned()) mirror_[0].resize(row), mirror_[1].resize(row);
    asideLimit_ = static_cast<size_t>(frame.width) * frame.height / 2 * 3 / 16;
  }

  // The next row as stored: the picture's width of 8-bit RGB pixels.
  void addRow(const uint8_t* rgb) {
    if (frame_.bytes.empty() && keepAside(rgb, static_cast<size_t>(storedWidth_) * 3)) return;
    placeRow(rgb);
  }

  // A row of pass `pass` (0 to 6) of an interlaced picture (a PNG, so of orientation 1): the row `y` of
  // the picture, its pixels in the pass's columns only.
  void addPassRow(int pass, int y, const uint8_t* rgb) {
    if (frame_.bytes.empty() && keepAside(rgb, passColumns(pass) * 3)) {
      asidePasses_.push_back({pass, y});
      return;
    }
    placePassRow(pass, y, rgb);
  }

  // After the last row: commits the frame if the picture was too small to prove its share.
  void finish() {
    if (frame_.bytes.empty()) commit();
  }

 private:
  bool turned() const { return orientation_ >= 5; }
  // Whether a stored row runs backwards along the line of the shown picture that it becomes.
  bool mirrored() const {
    return orientation_ == 2 || orientation_ == 3 || orientation_ == 7 || orientation_ == 8;
  }
  // Whether the stored rows become the shown lines from the last up.
  bool flipped() const {
    return orientation_ == 3 || orientation_ == 4 || orientation_ == 6 || orientation_ == 7;
  }
  size_t passColumns(int pass) const { return PNG_PASS_COLS(static_cast<png_uint_32>(storedWidth_), pass); }

  // Keeps `size` bytes aside while the frame is not committed, and commits it once they prove their
  // share; whether they were kept.
  bool keepAside(const uint8_t* bytes, size_t size) {
    if (aside_.size() + size <= asideLimit_) {
      aside_.insert(aside_.end(), bytes, bytes + size);
      return true;
    }
    commit();
    return false;
  }

  void commit() {
    frame_ = makeFrame(frame_.width, frame_.height);
    const uint8_t* at = aside_.data();
    if (asidePasses_.empty()) {
      for (; at < aside_.data() + aside_.size(); at += static_cast<size_t>(storedWidth_) * 3) placeRow(at);
    } else {
      for (const auto& [pass, y] : asidePasses_) {
        placePassRow(pass, y, at);
        at += passColumns(pass) * 3;
      }
    }
    std::vector<uint8_t>().swap(aside_);
    std::vector<std::pair<int, int>>().swap(asidePasses_);
  }

  // Rows pair up into the frame's lines (its rows, or its columns when turned): the first of a pair
  // waits in `previous_` for the second.
  void placeRow(const uint8_t* rgb) {
    const int y = nextRow_++;
    const int line = flipped() ? storedHeight_ - 1 - y : y;
    if (line >= (turned() ? frame_.width : frame_.height)) return;
    if (!waiting_) {
      std::copy_n(rgb, previous_.size(), previous_.begin());
      waiting_ = true;
      return;
    }
    waiting_ = false;
    // Of the pair, the row of the even line comes first in the frame.
    const bool evenFirst = line % 2 == 1;
    const uint8_t* first = evenFirst ? previous_.data() : rgb;
    const uint8_t* second = evenFirst ? rgb : previous_.data();
    if (turned()) {
      placeColumns(first, second, line / 2);
    } else if (mirrored()) {
      for (int k = 0; k < 2; ++k) {
        const uint8_t* from = k ? second : first;
        for (int x = 0; x < frame_.width; ++x)
          std::copy_n(from + static_cast<size_t>(storedWidth_ - 1 - x) * 3, 3,
                      mirror_[k].data() + x * size_t{3});
      }
      rgbRowsIntoFrame(mirror_[0].data(), mirror_[1].data(), line / 2, frame_);
    } else {
      rgbRowsIntoFrame(first, second, line / 2, frame_);
    }
  }

  // Two stored rows into the frame's columns 2 * `k` and 2 * `k` + 1.
  void placeColumns(const uint8_t* left, const uint8_t* right, int k) {
    const int width = frame_.width;
    const auto pixel = [&](const uint8_t* row, int shownY) {
      return row + static_cast<size_t>(mirrored() ? storedWidth_ - 1 - shownY : shownY) * 3;
    };
    for (int y = 0; y < frame_.height; y += 2) {
      const uint8_t* tl = pixel(left, y);
      const uint8_t* tr = pixel(right, y);
      const uint8_t* bl = pixel(left, y + 1);
      const uint8_t* br = pixel(right, y + 1);
      uint8_t* luma = frame_.luma() + static_cast<size_t>(y) * width + 2 * k;
      luma[0] = lumaOf(tl);
      luma[1] = lumaOf(tr);
      luma[width] = lumaOf(bl);
      luma[width + 1] = lumaOf(br);
      chromaOf(tl, tr, bl, br, frame_.chroma() + static_cast<size_t>(y / 2) * width + 2 * k);
    }
  }

  // Passes 1 to 6 hold the even rows: their luma goes to the frame, and the colour sums of each 2x2
  // block's top pixels wait in the block's four bytes that are written last, its chroma and the luma
  // of its bottom pixels. The 7th pass holds the odd rows, and completes the blocks.
  void placePassRow(int pass, int y, const uint8_t* rgb) {
    if (y >= frame_.height) return;
    const int width = frame_.width;
    uint8_t* luma = frame_.luma() + static_cast<size_t>(y) * width;
    uint8_t* vu = frame_.chroma() + static_cast<size_t>(y / 2) * width;
    const auto sums = [&](int x) {
      uint8_t* below = luma + (y % 2 ? 0 : width);
      return std::array<uint8_t*, 4>{vu + (x & ~1), vu + (x | 1), below + (x & ~1), below + (x | 1)};
    };
    if (y % 2 == 0) {
      const int first = PNG_PASS_START_COL(pass), step = 1 << PNG_PASS_COL_SHIFT(pass);
      const size_t count = passColumns(pass);
      for (size_t i = 0; i < count; ++i) {
        const int x = first + static_cast<int>(i) * step;
        if (x >= width) break;
        const uint8_t* p = rgb + i * 3;
        luma[x] = lumaOf(p);
        const auto slot = sums(x);
        uint32_t packed = 0;
        for (int b = 0; b < 4; ++b) packed |= uint32_t{*slot[b]} << (8 * b);
        packed += p[0] | uint32_t{p[1]} << 10 | uint32_t{p[2]} << 20;
        for (int b = 0; b < 4; ++b) *slot[b] = static_cast<uint8_t>(packed >> (8 * b));
      }
      return;
    }
    for (int x = 0; x < width; x += 2) {
      const auto slot = sums(x);
      uint32_t packed = 0;
      for (int b = 0; b < 4; ++b) packed |= uint32_t{*slot[b]} << (8 * b);
      const uint8_t* p = rgb + static_cast<size_t>(x) * 3;
      chromaOfSums((packed & 1023) + p[0] + p[3], (packed >> 10 & 1023) + p[1] + p[4],
                   (packed >> 20 & 1023) + p[2] + p[5], vu + x);
      luma[x] = lumaOf(p);
      luma[x + 1] = lumaOf(p + 3);
    }
  }

  Frame& frame_;
  int storedWidth_, storedHeight_, orientation_;
  int nextRow_ = 0;
  bool waiting_ = false;
  std::vector<uint8_t> previous_, mirror_[2];
  std::vector<uint8_t> aside_;
  std::vector<std::pair<int, int>> asidePasses_;  // the pass and row of each pass row kept aside
  size_t asideLimit_ = 0;
};

}  // namespace

// What reads the pixels of an opened file, once its size is known.
struct PictureDecoder {
  virtual ~PictureDecoder() = default;
  // Fills `frame`, which has the even part of the size found when the file was opened and no bytes
  // yet.
  virtual void decode(Frame& frame) = 0;
};

namespace {

// A raw frame: its bytes as they stand.
class RawDecoder final : public PictureDecoder {
 public:
  RawDecoder(std::string path, FileHandle file) : path_(std::move(path)), file_(std::move(file)) {}
  void decode(Frame& frame) override {
    frame = makeFrame(frame.width, frame.height);
    if (std::fread(frame.bytes.data(), 1, frame.bytes.size(), file_.get()) != frame.bytes.size())
      unreadable(path_, std::ferror(file_.get()) ? reason() : "the file is shorter than it was");
  }

 private:
  std::string path_;
  FileHandle file_;
};

// The reason of a failure in words, kept in a fixed buffer: the decoders' callbacks cannot throw
// across the decoders' C frames, so they leave by a long jump, and the reason is made an exception only
// once control is back in this file's own frames.
struct Reason {
  char text[256] = "";
  void set(const char* what, const char* detail = nullptr) {
    if (detail)
      std::snprintf(text, sizeof text, "%s (%s)", what, detail);
    else
      std::snprintf(text, sizeof text, "%s", what);
  }
};

// The chunk of compressed pixels.
constexpr png_uint_32 kPixelChunk = 0x49444154;  // "IDAT"

constexpr const char* kEnded = "the file ends before its picture does";
constexpr const char* kNoMemory = "not enough memory to decode it";

// The most scans that a JPEG may have.
constexpr int kMostScans = 200;

// PNG, by libpng: every chunk's checksum and the compressed pixels' own are checked. The rows come out
// as 8-bit RGB: 16-bit samples keep their high byte, grey is repeated into the three colours, a palette
// is looked up, and transparency is dropped without blending.
class PngDecoder final : public PictureDecoder {
 public:
  // `file` stands after the 8 bytes of the signature; reads the chunks up to the pixels.
  PngDecoder(std::string path, FileHandle file) : path_(std::move(path)), file_(std::move(file)) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    if (png_) info_ = png_create_info_struct(png_);
    try {
      if (!info_) unreadable(path_, kNoMemory);
      attempt([&] {
        png_set_read_fn(png_, this, onRead);
        png_set_sig_bytes(png_, 8);
        // The program's own limits on the size are applied to what the header states.
        png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
        png_read_info(png_, info_);
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
      });
    } catch (...) {
      release();
      throw;
    }
  }
  ~PngDecoder() override { release(); }

  std::pair<long long, long long> size() const { return {width_, height_}; }

  void decode(Frame& frame) override {
    size_t rowBytes = 0;
    attempt([&] {
      png_set_strip_16(png_);
      png_set_strip_alpha(png_);
      png_set_expand(png_);
      png_set_gray_to_rgb(png_);
      png_read_update_info(png_, info_);
      rowBytes = png_get_rowbytes(png_, info_);
    });
    if (rowBytes != static_cast<size_t>(width_) * 3)
      unreadable(path_, "the PNG's samples could not be made 8-bit RGB");
    // An interlaced picture's passes come as they are stored, each row holding only its pass's columns.
    std::vector<uint8_t> row(rowBytes);
    FrameBuilder builder(frame, static_cast<int>(width_), static_cast<int>(height_), 1);
    const bool interlaced = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    attempt([&] {
      if (!interlaced) {
        for (png_uint_32 y = 0; y < height_; ++y) {
          png_read_row(png_, row.data(), nullptr);
          builder.addRow(row.data());
        }
      } else {
        for (int pass = 0; pass < 7; ++pass) {
          if (PNG_PASS_COLS(width_, pass) == 0) continue;
          for (png_uint_32 r = 0; r < PNG_PASS_ROWS(height_, pass); ++r) {
            png_read_row(png_, row.data(), nullptr);
            builder.addPassRow(pass,
                               static_cast<int>(PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass))),
                               row.data());
          }
        }
      }
      png_read_end(png_, nullptr);
    });
    if (damage_.text[0]) unreadable(path_, damage_.text);
    builder.finish();
  }

 private:
  // Runs `step`; a failure of libpng inside it jumps back here, and becomes the reason's exception. The
  // step holds no object whose destructor the jump would skip.
  template <class Step>
  void attempt(Step&& step) {
    if (setjmp(png_jmpbuf(png_)) == 0) {
      step();
      return;
    }
    unreadable(path_, why_.text);
  }

  void release() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    png_ = nullptr;
    info_ = nullptr;
  }

  static PngDecoder& of(png_structp png) { return *static_cast<PngDecoder*>(png_get_error_ptr(png)); }

  static void onRead(png_structp png, png_bytep data, size_t length) {
    PngDecoder& d = *static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, d.file_.get()) == length) return;
    d.why_.set(std::ferror(d.file_.get()) ? std::strerror(errno) : kEnded);
    png_longjmp(png, 1);
  }

  static void describe(Reason& into, png_structp png, png_const_charp message) {
    const std::string m = message;
    const bool pixels = png_get_io_chunk_type(png) == kPixelChunk;
    if (m.find("memory") != std::string::npos)
      into.set(kNoMemory);
    else if (m.find("CRC") != std::string::npos || m.find("data check") != std::string::npos)
      into.set(pixels ? "its pixel data is damaged: a checksum does not match"
                      : "the PNG is damaged: a checksum does not match");
    else
      into.set(pixels ? "its pixel data is damaged" : "the PNG is damaged", message);
  }

  static void onError(png_structp png, png_const_charp message) {
    PngDecoder& d = of(png);
    if (!d.why_.text[0]) describe(d.why_, png, message);
    png_longjmp(png, 1);
  }

  // libpng only warns of a wrong checksum found after the last row; it is damage all the same. Other
  // warnings (about chunks beside the pixels) leave the picture as it is.
  static void onWarning(png_structp png, png_const_charp message) {
    PngDecoder& d = of(png);
    const std::string m = message;
    if (!d.damage_.text[0] && png_get_io_chunk_type(png) == kPixelChunk &&
        (m.find("CRC") != std::string::npos || m.find("data check") != std::string::npos))
      describe(d.damage_, png, message);
  }

  std::string path_;
  FileHandle file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_uint_32 width_ = 0, height_ = 0;
  Reason why_, damage_;
};

// JPEG, by libjpeg: the rows come out as 8-bit RGB, and CMYK (as Adobe writes it, inverted) is
// multiplied out by its black. Data that ends early or does not decode is refused, since the decoder
// would make up the rest of the picture; bytes beside the segments are let pass.
class JpegDecoder final : public PictureDecoder {
 public:
  // `start` holds the bytes of the file read so far (its start marker first); reads the header.
  JpegDecoder(std::string path, FileHandle file, const uint8_t* start, size_t startSize)
      : path_(std::move(path)), file_(std::move(file)) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = onError;
    errors_.manager.emit_message = onMessage;
    errors_.manager.output_message = [](j_common_ptr) {};
    errors_.owner = this;
    attempt([&] { jpeg_create_decompress(&info_); });
    created_ = true;
    try {
      readHeader(start, startSize);
    } catch (...) {
      jpeg_destroy_decompress(&info_);
      throw;
    }
  }
  ~JpegDecoder() override {
    if (created_) jpeg_destroy_decompress(&info_);
  }

  // The size as the picture is shown, turned by its orientation.
  std::pair<long long, long long> size() const {
    if (orientation_ >= 5) return {info_.image_height, info_.image_width};
    return {info_.image_width, info_.image_height};
  }

  void decode(Frame& frame) override {
    const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    attempt([&] { jpeg_start_decompress(&info_); });
    const size_t width = info_.output_width;
    if (static_cast<long long>(width) * info_.output_components !=
        static_cast<long long>(info_.image_width) * (cmyk ? 4 : 3))
      unreadable(path_, "the JPEG's samples could not be made 8-bit RGB");
    std::vector<uint8_t> samples(width * info_.output_components), rgb(cmyk ? width * 3 : 0);
    FrameBuilder builder(frame, static_cast<int>(info_.image_width), static_cast<int>(info_.image_height),
                         orientation_);
    attempt([&] {
      for (JDIMENSION y = 0; y < info_.output_height; ++y) {
        JSAMPROW row = samples.data();
        // The source never suspends: it fills its buffer or leaves by the long jump.
        if (jpeg_read_scanlines(&info_, &row, 1) != 1) fail(*this, kEnded);
        if (cmyk) multiplyOutBlack(row, rgb.data(), width);
        builder.addRow(cmyk ? rgb.data() : row);
      }
    });
    // A scan that ended before its data did went astray in it (JPEG has no checksum to tell): its
    // rows are not those of the picture. What follows the end marker is not needed.
    if (!jpeg_input_complete(&info_) && info_.unread_marker == 0) checkNoDataLeftOver();
    builder.finish();
  }

 private:
  struct Errors {
    jpeg_error_mgr manager;
    JpegDecoder* owner;
  };

  void readHeader(const uint8_t* start, size_t startSize) {
    std::copy_n(start, startSize, buffer_);
    source_.next_input_byte = buffer_;
    source_.bytes_in_buffer = startSize;
    source_.init_source = [](j_decompress_ptr) {};
    source_.fill_input_buffer = onFill;
    source_.skip_input_data = onSkip;
    source_.resync_to_restart = jpeg_resync_to_restart;
    source_.term_source = [](j_decompress_ptr) {};
    info_.src = &source_;
    progress_.progress_monitor = onProgress;
    info_.progress = &progress_;
    jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
    int header = 0;
    attempt([&] { header = jpeg_read_header(&info_, FALSE); });
    if (header != JPEG_HEADER_OK) unreadable(path_, "the JPEG holds tables but no picture");
    orientation_ = exifOrientation();
  }

  // The orientation that the picture's EXIF block states, from 1 to 8; 1 when it states none or
  // another value. The block is a TIFF file in the first APP1 segment that starts with "Exif".
  int exifOrientation() const {
    for (jpeg_saved_marker_ptr m = info_.marker_list; m; m = m->next) {
      if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
        continue;
      const uint8_t* tiff = m->data + 6;
      const size_t size = m->data_length - 6;
      if (size < 8 || (std::memcmp(tiff, "II", 2) != 0 && std::memcmp(tiff, "MM", 2) != 0)) return 1;
      const bool little = tiff[0] == 'I';
      const auto number = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v |= uint32_t{tiff[at + (little ? k : bytes - 1 - k)]} << (8 * k);
        return v;
      };
      const size_t first = number(4, 4);
      if (number(2, 2) != 42 || first > size - 2) return 1;
      const size_t entries = number(first, 2);
      for (size_t k = 0; k < entries && first + 2 + 12 * (k + 1) <= size; ++k) {
        const size_t entry = first + 2 + 12 * k;
        // Tag 0x0112, one SHORT.
        if (number(entry, 2) != 0x0112) continue;
        const uint32_t value = number(entry + 8, 2);
        return number(entry + 2, 2) == 3 && number(entry + 4, 4) == 1 && value >= 1 && value <= 8
                   ? static_cast<int>(value)
                   : 1;
      }
      return 1;
    }
    return 1;
  }

  // Reads on to the next marker. Bytes other than 0xFF before it pass (padding), but a stuffed 0xFF
  // or a restart marker is coded data that the scan did not take.
  void checkNoDataLeftOver() {
    attempt([&] {
      bool marker = false;
      for (;;) {
        if (source_.bytes_in_buffer == 0) onFill(&info_);
        const uint8_t c = *source_.next_input_byte++;
        --source_.bytes_in_buffer;
        if (!marker) {
          marker = c == 0xFF;
        } else if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
          fail(*this, "its pixel data is damaged: coded data is left over after the picture");
        } else if (c != 0xFF) {
          return;
        }
      }
    });
  }

  static void multiplyOutBlack(const uint8_t* cmyk, uint8_t* rgb, size_t width) {
    for (size_t x = 0; x < width; ++x) {
      const unsigned k = cmyk[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        const unsigned t = cmyk[4 * x + c] * k + 128;
        rgb[3 * x + c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
      }
    }
  }

  template <class Step>
  void attempt(Step&& step) {
    if (setjmp(jump_) == 0) {
      step();
      return;
    }
    unreadable(path_, why_.text);
  }

  static JpegDecoder& of(j_common_ptr info) { return *reinterpret_cast<Errors*>(info->err)->owner; }

  [[noreturn]] static void fail(JpegDecoder& d, const char* what, const char* detail = nullptr) {
    if (!d.why_.text[0]) d.why_.set(what, detail);
    std::longjmp(d.jump_, 1);
  }

  // Real progressive pictures have about ten scans; each scan costs a pass over every block, however
  // few bytes it has, so a file of thousands of them would take minutes.
  static void onProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) {
      char most[64];
      std::snprintf(most, sizeof most, "more than %d scans, which no picture needs", kMostScans);
      fail(of(info), "the JPEG is damaged", most);
    }
  }

  static void onError(j_common_ptr info) {
    JpegDecoder& d = of(info);
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    switch (info->err->msg_code) {
      case JERR_BAD_HUFF_TABLE:
        fail(d, "a Huffman table of the JPEG is damaged");
      case JERR_NO_HUFF_TABLE:
        fail(d, "a scan of the JPEG uses a Huffman table that the file does not define");
      case JERR_NO_QUANT_TABLE:
        fail(d, "a scan of the JPEG uses a quantization table that the file does not define");
      case JERR_OUT_OF_MEMORY:
        fail(d, kNoMemory);
      case JERR_INPUT_EOF:
        fail(d, kEnded);
      case JERR_IMAGE_TOO_BIG:
        fail(d, "the JPEG is wider or taller than the decoder takes", message);
      default:
        fail(d, "the JPEG is damaged", message);
    }
  }

  // Warnings that mean part of the picture would be made up end the decoding.
  static void onMessage(j_common_ptr info, int level) {
    if (level != -1) return;
    switch (info->err->msg_code) {
      case JWRN_JPEG_EOF:
        fail(of(info), kEnded);
      case JWRN_HIT_MARKER:
      case JWRN_HUFF_BAD_CODE:
      case JWRN_ARITH_BAD_CODE:
      case JWRN_MUST_RESYNC:
      // A scan that repeats what an earlier one gave.
      case JWRN_BOGUS_PROGRESSION: {
        char message[JMSG_LENGTH_MAX];
        (*info->err->format_message)(info, message);
        fail(of(info), "its pixel data is damaged", message);
      }
      default:
        return;
    }
  }

  static boolean onFill(j_decompress_ptr info) {
    JpegDecoder& d = of(reinterpret_cast<j_common_ptr>(info));
    const size_t got = std::fread(d.buffer_, 1, sizeof d.buffer_, d.file_.get());
    if (got == 0) fail(d, std::ferror(d.file_.get()) ? std::strerror(errno) : kEnded);
    d.source_.next_input_byte = d.buffer_;
    d.source_.bytes_in_buffer = got;
    return TRUE;
  }

  static void onSkip(j_decompress_ptr info, long count) {
    JpegDecoder& d = of(reinterpret_cast<j_common_ptr>(info));
    if (count <= 0) return;
    const size_t n = static_cast<size_t>(count);
    if (n <= d.source_.bytes_in_buffer) {
      d.source_.next_input_byte += n;
      d.source_.bytes_in_buffer -= n;
      return;
    }
    const long beyond = static_cast<long>(n - d.source_.bytes_in_buffer);
    d.source_.bytes_in_buffer = 0;
    if (std::fseek(d.file_.get(), beyond, SEEK_CUR) != 0) fail(d, std::strerror(errno));
  }

  std::string path_;
  FileHandle file_;
  jpeg_decompress_struct info_{};
  Errors errors_{};
  jpeg_source_mgr source_{};
  jpeg_progress_mgr progress_{};
  int orientation_ = 1;
  bool created_ = false;
  std::jmp_buf jump_{};
  Reason why_;
  uint8_t buffer_[65536];
};

// The picture's kind from its first bytes, which are taken from `file`: the PNG signature, or a JPEG's
// start marker, which like any marker may follow fill bytes (0xFF), up to kMostFillBytes of them.
constexpr size_t kMostFillBytes = 4096;

std::unique_ptr<PictureDecoder> openPicture(const std::string& path, FileHandle file,
                                            std::pair<long long, long long>& size) {
  uint8_t start[8];
  const size_t got = std::fread(start, 1, sizeof start, file.get());
  if (std::ferror(file.get())) unreadable(path, reason());
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::equal(start, start + 8, kPng)) {
    auto png = std::make_unique<PngDecoder>(path, std::move(file));
    size = png->size();
    return png;
  }
  if (got >= 2 && start[0] == 0xFF) {
    size_t i = 1;
    while (i < got && start[i] == 0xFF) ++i;
    int next = i < got ? start[i] : 0xFF;
    for (size_t fill = i; next == 0xFF && fill <= kMostFillBytes; ++fill) next = std::getc(file.get());
    if (std::ferror(file.get())) unreadable(path, reason());
    if (next == 0xD8) {
      uint8_t marker[8] = {0xFF, 0xD8};
      const size_t rest = i < got ? got - i - 1 : 0;
      std::copy_n(start + i + 1, rest, marker + 2);
      auto jpeg = std::make_unique<JpegDecoder>(path, std::move(file), marker, 2 + rest);
      size = jpeg->size();
      return jpeg;
    }
  }
  unreadable(path, "not a PNG or JPEG picture");
}

}  // namespace

FrameReader::FrameReader(const std::string& path, std::optional<std::pair<int, int>> rawSize) : path_(path) {
  // The kind of file is checked by name first, so that opening cannot wait on a pipe or a device.
  inputLength(path);
  const bool raw = extensionOf(path) == "nv21";
  if (raw && !rawSize) throw UsageError(path + ": a raw .nv21 frame needs --size WIDTHxHEIGHT");
  FileHandle file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) unreadable(path, reason());
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0) unreadable(path, reason());
  if (!S_ISREG(st.st_mode)) throw UsageError(path + " is not a regular file");
  try {
    if (raw) {
      const auto [w, h] = *rawSize;
      if (w % 2 || h % 2) throw UsageError(path + ": a raw frame needs an even width and height");
      const long long expected = frameBytes(w, h);
      if (st.st_size != expected)
        throw UsageError(path + ": " + std::to_string(st.st_size) + " bytes, but a " + sizeText(w, h) +
                         " frame takes " + std::to_string(expected));
      if (expected > kLargestFrameBytes)
        throw UsageError(path + ": frames of " + sizeText(w, h) +
                         " are larger than the library takes (2 GiB)");
      size_ = *rawSize;
      decoder_ = std::make_unique<RawDecoder>(path, std::move(file));
      return;
    }
    std::pair<long long, long long> stated;
    decoder_ = openPicture(path, std::move(file), stated);
    const auto [w, h] = stated;
    const long long evenW = w & ~1LL, evenH = h & ~1LL;
    if (evenW < 2 || evenH < 2) throw UsageError(path + ": the picture is smaller than 2x2");
    if (frameBytes(evenW, evenH) > kLargestFrameBytes || w > 65535 || h > 65535)
      throw UsageError(path + ": a picture of " + sizeText(w, h) + " is larger than the library takes");
    size_ = {static_cast<int>(evenW), static_cast<int>(evenH)};
  } catch (const std::bad_alloc&) {
    unreadable(path, kNoMemory);
  }
}

FrameReader::~FrameReader() = default;
FrameReader::FrameReader(FrameReader&&) noexcept = default;
FrameReader& FrameReader::operator=(FrameReader&&) noexcept = default;

Frame FrameReader::read() {
  if (!decoder_) throw std::logic_error("a frame reader reads its file once");
  const std::unique_ptr<PictureDecoder> decoder = std::move(decoder_);
  try {
    Frame frame;
    frame.width = size_.first;
    frame.height = size_.second;
    decoder->decode(frame);
    return frame;
  } catch (const std::bad_alloc&) {
    unreadable(path_, "not enough memory for a picture of " + sizeText(size_.first, size_.second));
  }
}

Frame makeFrame(int width, int height) {
  Frame f;
  f.width = width;
  f.height = height;
  f.bytes.assign(static_cast<size_t>(width) * height * 3 / 2, 0);
  return f;
}

Frame fromRgb(const uint8_t* rgb, int width, int height) {
  Frame f = makeFrame(width, height);
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height / 2; ++y) rgbRowsIntoFrame(rgb + 2 * y * row, rgb + (2 * y + 1) * row, y, f);
  if (height % 2)
    rgbRowIntoLuma(rgb + (height - 1) * row, f.luma() + static_cast<size_t>(height - 1) * width, width);
  return f;
}

bool isRawFrameName(const std::string& path) { return extensionOf(path) == "nv21"; }

}  // namespace praxon::host
