#include "picture_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// The codecs' headers take the standard I/O declarations from before them.
#include <jpeglib.h>
#include <png.h>

#include <jerror.h>

#include "cli.h"
#include "replace_file.h"

namespace praxon::host {
namespace {

constexpr int kJpegQuality = 95;
// zlib's level for PNG. On photographs it makes files about a quarter smaller than the program's
// earlier writer did, in about two thirds of its time; zlib's default level saves 5% more but takes
// more than twice as long.
constexpr int kPngLevel = 4;

[[noreturn]] void unwritable(const std::string& path, const std::string& why) {
  throw UsageError("cannot write " + path + ": " + why);
}

// What an encoder has to hand: where its bytes go and how it failed. The codecs' callbacks cannot
// throw across the codecs' C frames; they note the failure and leave by a long jump, and the failure
// becomes an exception once control is back in this file's own frames. A failed write needs no words
// of its own: the replacement names its reason.
class Encoding {
 public:
  Encoding(const std::string& path, ByteSink& sink) : path_(path), sink_(sink) {}

 protected:
  void noteFailure(bool noMemory, const char* message) {
    if (failed_) return;
    failed_ = true;
    noMemory_ = noMemory;
    std::snprintf(message_, sizeof message_, "%s", message);
  }

  [[noreturn]] void fail() const {
    if (noMemory_) throw std::bad_alloc();
    unwritable(path_, std::string("the picture could not be encoded (") + message_ + ")");
  }

  const std::string& path_;
  ByteSink& sink_;

 private:
  bool failed_ = false, noMemory_ = false;
  char message_[JMSG_LENGTH_MAX] = "";
};

// PNG by libpng: 8-bit RGB, not interlaced, each row with the filter that libpng finds best for it.
class PngEncoder final : Encoding {
 public:
  PngEncoder(const std::string& path, ByteSink& sink) : Encoding(path, sink) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, onError, [](png_structp, png_const_charp) {});
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      release();
      throw std::bad_alloc();
    }
  }
  ~PngEncoder() { release(); }
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  void write(int width, int height, const RgbRows& rows) {
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // The steps below hold no object whose destructor the jump back would skip.
    if (setjmp(png_jmpbuf(png_)) != 0) fail();
    png_set_write_fn(png_, this, onWrite, [](png_structp) {});
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png_, kPngLevel);
    png_write_info(png_, info_);
    for (int y = 0; y < height; ++y) {
      rows(y, row.data());
      png_write_row(png_, row.data());
    }
    png_write_end(png_, nullptr);
  }

 private:
  void release() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    png_ = nullptr;
    info_ = nullptr;
  }

  static PngEncoder& of(png_structp png) { return *static_cast<PngEncoder*>(png_get_error_ptr(png)); }

  static void onWrite(png_structp png, png_bytep data, size_t length) {
    if (!of(png).sink_.write(data, length)) png_error(png, "the file could not be written");
  }

  // libpng's messages of too little memory, its own and zlib's, all speak of memory.
  static void onError(png_structp png, png_const_charp message) {
    const char* m = message ? message : "";
    of(png).noteFailure(strcasestr(m, "memory") != nullptr, m);
    png_longjmp(png, 1);
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// JPEG by libjpeg, baseline and as close as it comes to the writer that the program used before:
// quality 95 with the standard tables scaled as usual, every colour sample kept (no subsampling), and
// the standard Huffman tables, so that the file is written in one pass. The accurate integer transform
// is as faithful to the frame as the floating-point one, and on ARM it has NEON code.
class JpegEncoder final : Encoding {
 public:
  JpegEncoder(const std::string& path, ByteSink& sink) : Encoding(path, sink) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = onError;
    errors_.manager.output_message = [](j_common_ptr) {};
    errors_.owner = this;
    destination_.init_destination = onStart;
    destination_.empty_output_buffer = onFull;
    destination_.term_destination = onEnd;
  }
  // Also when never created: the zeroed structure holds no memory.
  ~JpegEncoder() { jpeg_destroy_compress(&info_); }
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  void write(int width, int height, const RgbRows& rows) {
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    JSAMPROW rowPointer = row.data();
    // The steps below hold no object whose destructor the jump back would skip.
    if (setjmp(jump_) != 0) fail();
    jpeg_create_compress(&info_);
    info_.dest = &destination_;
    info_.image_width = static_cast<JDIMENSION>(width);
    info_.image_height = static_cast<JDIMENSION>(height);
    info_.input_components = 3;
    info_.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, kJpegQuality, TRUE);
    for (int c = 0; c < info_.num_components; ++c)
      info_.comp_info[c].h_samp_factor = info_.comp_info[c].v_samp_factor = 1;
    info_.dct_method = JDCT_ISLOW;
    info_.optimize_coding = FALSE;
    jpeg_start_compress(&info_, TRUE);
    for (int y = 0; y < height; ++y) {
      rows(y, row.data());
      jpeg_write_scanlines(&info_, &rowPointer, 1);
    }
    jpeg_finish_compress(&info_);
  }

 private:
  struct Errors {
    jpeg_error_mgr manager;
    JpegEncoder* owner;
  };

  static JpegEncoder& of(j_common_ptr info) { return *reinterpret_cast<Errors*>(info->err)->owner; }
  static JpegEncoder& of(j_compress_ptr info) { return of(reinterpret_cast<j_common_ptr>(info)); }

  static void onError(j_common_ptr info) {
    JpegEncoder& e = of(info);
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    e.noteFailure(info->err->msg_code == JERR_OUT_OF_MEMORY, message);
    std::longjmp(e.jump_, 1);
  }

  void emit(size_t size) {
    if (sink_.write(buffer_, size)) return;
    noteFailure(false, "the file could not be written");
    std::longjmp(jump_, 1);
  }

  static void onStart(j_compress_ptr info) {
    JpegEncoder& e = of(info);
    e.destination_.next_output_byte = e.buffer_;
    e.destination_.free_in_buffer = sizeof e.buffer_;
  }

  // The buffer is full whatever the count of free bytes says.
  static boolean onFull(j_compress_ptr info) {
    JpegEncoder& e = of(info);
    e.emit(sizeof e.buffer_);
    onStart(info);
    return TRUE;
  }

  static void onEnd(j_compress_ptr info) {
    JpegEncoder& e = of(info);
    e.emit(sizeof e.buffer_ - e.destination_.free_in_buffer);
  }

  jpeg_compress_struct info_{};
  Errors errors_{};
  jpeg_destination_mgr destination_{};
  std::jmp_buf jump_{};
  JOCTET buffer_[1 << 16];
};

// A picture of the given rows into `path`, by its extension (.png or a JPEG's).
void encode(const std::string& path, int width, int height, const RgbRows& rows) {
  checkOutputSize(path, width, height);
  const bool png = extensionOf(path) == "png";
  try {
    replaceFile(path, [&](ByteSink& sink) {
      if (png)
        PngEncoder(path, sink).write(width, height, rows);
      else
        JpegEncoder(path, sink).write(width, height, rows);
    });
  } catch (const std::bad_alloc&) {
    unwritable(path, "not enough memory to encode it");
  }
}

}  // namespace

void checkOutputName(const std::string& path) {
  const std::string ext = extensionOf(path);
  if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "nv21")
    throw UsageError(path + ": the output must end in .png, .jpg or .nv21");
  checkReplaceable(path);
}

void checkOutputSize(const std::string& path, long long width, long long height) {
  const std::string ext = extensionOf(path);
  if ((ext == "jpg" || ext == "jpeg") && (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION))
    unwritable(path, "a JPEG is at most " + std::to_string(JPEG_MAX_DIMENSION) +
                         " pixels wide and high, not " + sizeText(width, height) + " (a .png can be larger)");
}

void frameRowToRgb(const Frame& f, int y, uint8_t* rgb) {
  const uint8_t* luma = f.luma() + static_cast<size_t>(y) * f.width;
  const uint8_t* vu = f.chroma() + static_cast<size_t>(y / 2) * f.width;
  for (int x = 0; x < f.width; ++x) {
    const double l = luma[x];
    const double v = vu[x & ~1] - 128.0, u = vu[(x & ~1) + 1] - 128.0;
    uint8_t* p = rgb + static_cast<size_t>(x) * 3;
    p[0] = clampByte(l + 1.402 * v);
    p[1] = clampByte(l - 0.344136 * u - 0.714136 * v);
    p[2] = clampByte(l + 1.772 * u);
  }
}

void writeFrame(const std::string& path, const Frame& frame) {
  checkOutputName(path);
  if (extensionOf(path) == "nv21") {
    replaceFile(path, frame.bytes);
    return;
  }
  encode(path, frame.width, frame.height, [&frame](int y, uint8_t* rgb) { frameRowToRgb(frame, y, rgb); });
}

void writeRgb(const std::string& path, int width, int height, const RgbRows& rows) {
  checkOutputName(path);
  if (extensionOf(path) != "nv21") {
    encode(path, width, height, rows);
    return;
  }
  try {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows(y, rgb.data() + rowBytes * static_cast<size_t>(y));
    replaceFile(path, fromRgb(rgb.data(), width, height).bytes);
  } catch (const std::bad_alloc&) {
    unwritable(path, "not enough memory for a picture of " + sizeText(width, height));
  }
}

}  // namespace praxon::host
