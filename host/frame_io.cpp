#include "frame_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A row of interleaved 8-bit RGB into a row of full-range BT.601 luma.
void rgbRowIntoLuma(const uint8_t* rgb, uint8_t* luma, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = rgb + static_cast<size_t>(x) * 3;
    luma[x] = clampByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
  }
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
    double r = 0, g = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
      const uint8_t* p = (k < 2 ? top : bottom) + static_cast<size_t>(2 * x + k % 2) * 3;
      r += p[0] / 4.0;
      g += p[1] / 4.0;
      b += p[2] / 4.0;
    }
    vu[2 * x] = clampByte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
    vu[2 * x + 1] = clampByte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
  }
}

[[noreturn]] void unreadable(const std::string& path, const std::string& why) {
  throw UsageError("cannot read " + path + ": " + why);
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

// What reads the pixels of an opened file, once its size is known.
struct PictureDecoder {
  virtual ~PictureDecoder() = default;
  // Fills `frame`, of the even part of the size found when the file was opened.
  virtual void decode(Frame& frame) = 0;
};

namespace {

// A raw frame: its bytes as they stand.
class RawDecoder final : public PictureDecoder {
 public:
  RawDecoder(std::string path, FileHandle file) : path_(std::move(path)), file_(std::move(file)) {}
  void decode(Frame& frame) override {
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
    int passes = 1;
    size_t rowBytes = 0;
    attempt([&] {
      png_set_strip_16(png_);
      png_set_strip_alpha(png_);
      png_set_expand(png_);
      png_set_gray_to_rgb(png_);
      passes = png_set_interlace_handling(png_);
      png_read_update_info(png_, info_);
      rowBytes = png_get_rowbytes(png_, info_);
    });
    if (rowBytes != static_cast<size_t>(width_) * 3)
      unreadable(path_, "the PNG's samples could not be made 8-bit RGB");
    // Rows come one pair at a time, unless the picture is interlaced: then each pass adds to every row.
    const size_t rows = passes == 1 ? 2 : static_cast<size_t>(height_);
    if (static_cast<unsigned long long>(rows) * rowBytes > PTRDIFF_MAX) throw std::bad_alloc();
    std::vector<uint8_t> rgb(rows * rowBytes);
    std::vector<png_bytep> pointers(rows);
    for (size_t r = 0; r < rows; ++r) pointers[r] = rgb.data() + r * rowBytes;
    attempt([&] {
      if (passes == 1) {
        for (png_uint_32 y = 0; y < height_; ++y) {
          png_read_row(png_, pointers[y & 1], nullptr);
          if ((y & 1) && static_cast<int>(y) < frame.height)
            rgbRowsIntoFrame(pointers[0], pointers[1], static_cast<int>(y / 2), frame);
        }
      } else {
        png_read_image(png_, pointers.data());
        for (int y = 0; y < frame.height / 2; ++y)
          rgbRowsIntoFrame(pointers[2 * y], pointers[2 * y + 1], y, frame);
      }
      png_read_end(png_, nullptr);
    });
    if (damage_.text[0]) unreadable(path_, damage_.text);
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

  std::pair<long long, long long> size() const { return {info_.image_width, info_.image_height}; }

  void decode(Frame& frame) override {
    const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    attempt([&] { jpeg_start_decompress(&info_); });
    const size_t width = info_.output_width;
    if (static_cast<long long>(width) * info_.output_components !=
        static_cast<long long>(info_.image_width) * (cmyk ? 4 : 3))
      unreadable(path_, "the JPEG's samples could not be made 8-bit RGB");
    std::vector<uint8_t> rows(2 * width * info_.output_components), rgb(cmyk ? 2 * width * 3 : 0);
    uint8_t* pair[2] = {rows.data(), rows.data() + width * info_.output_components};
    if (cmyk) pair[0] = rgb.data(), pair[1] = rgb.data() + width * 3;
    attempt([&] {
      for (JDIMENSION y = 0; y < info_.output_height; ++y) {
        JSAMPROW row = rows.data() + (y & 1) * width * info_.output_components;
        // The source never suspends: it fills its buffer or leaves by the long jump.
        if (jpeg_read_scanlines(&info_, &row, 1) != 1) fail(*this, kEnded);
        if (cmyk) multiplyOutBlack(row, pair[y & 1], width);
        if ((y & 1) && static_cast<int>(y) < frame.height)
          rgbRowsIntoFrame(pair[0], pair[1], static_cast<int>(y / 2), frame);
      }
    });
    // A scan that ended before its data did went astray in it (JPEG has no checksum to tell): its
    // rows are not those of the picture. What follows the end marker is not needed.
    if (!jpeg_input_complete(&info_) && info_.unread_marker == 0) checkNoDataLeftOver();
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
    int header = 0;
    attempt([&] { header = jpeg_read_header(&info_, FALSE); });
    if (header != JPEG_HEADER_OK) unreadable(path_, "the JPEG holds tables but no picture");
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
      case JWRN_MUST_RESYNC: {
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
  bool created_ = false;
  std::jmp_buf jump_{};
  Reason why_;
  uint8_t buffer_[65536];
};

// The picture's kind from its first bytes, which are taken from `file`: the PNG signature, or a JPEG's
// start marker behind any number of fill bytes.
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
    while (next == 0xFF) next = std::getc(file.get());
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
    Frame frame = makeFrame(size_.first, size_.second);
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
