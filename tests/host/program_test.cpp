// The host program as a user meets it, run as a child process: every refused command ends with a
// non-zero exit and one line on standard error, and leaves no damaged output and no stray file behind,
// whether it was refused for its arguments, for a stated size that the input cannot hold, or because
// the disk filled up while it wrote.
//
// PRAXON_PROGRAM names the program; PRAXON_EMULATOR, when set, is the command line that runs it (words
// separated by spaces), as under cross-compilation. With PRAXON_LIMIT_MEMORY set (builds without
// sanitizers, whose shadow memory such a limit would refuse) the cases of huge stated sizes run with
// 256 MiB of data, and also of address space unless an emulator runs the program (which reserves the
// address space of the processor it emulates), so that a program that allocates before it checks, even
// memory that it does not touch, fails them.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The codecs' headers take the standard I/O declarations from before them.
#include <jpeglib.h>
#include <png.h>

namespace {

struct Outcome {
  int exitCode;  // -1 when the program did not exit by itself
  std::string err;
};

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every name in `dir` and its sub-folders, relative to it; a folder that cannot be listed fails the
// test, which would otherwise compare two empty listings.
std::set<std::string> listing(const std::string& dir, const std::string& prefix = "") {
  std::set<std::string> names;
  DIR* d = opendir((dir + "/" + prefix).c_str());
  if (!d) {
    ADD_FAILURE() << "cannot list " << dir << "/" << prefix << ": " << std::strerror(errno);
    return names;
  }
  for (errno = 0; dirent* e = readdir(d); errno = 0) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    names.insert(prefix + name);
    if (e->d_type == DT_DIR)
      for (const std::string& inner : listing(dir, prefix + name + "/")) names.insert(inner);
  }
  if (errno != 0) ADD_FAILURE() << "cannot list " << dir << "/" << prefix << ": " << std::strerror(errno);
  closedir(d);
  return names;
}

// Starts the program in `dir` with `args`, its standard output going to `out` and its standard error
// to `errPath`, with the signals at their defaults as a shell leaves them. With `fileLimit` above 0 no
// file may grow beyond that many bytes (as on a full disk, or under `ulimit -f`: the program must
// ignore SIGXFSZ itself to fail with a message).
pid_t start(const std::string& dir, const std::vector<std::string>& args, const std::string& errPath,
            long fileLimit = 0, bool boundMemory = false, const char* out = "/dev/null") {
  std::vector<std::string> command = words(std::getenv("PRAXON_EMULATOR"));
  command.push_back(std::getenv("PRAXON_PROGRAM"));
  command.insert(command.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int output = open(out, O_WRONLY);
    if (err < 0 || output < 0 || dup2(err, 2) < 0 || dup2(output, 1) < 0) _exit(121);
    for (const int s : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    if (fileLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
    }
    if (boundMemory && std::getenv("PRAXON_LIMIT_MEMORY")) {
      const rlimit limit{256u << 20, 256u << 20};
      if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(124);
      if (words(std::getenv("PRAXON_EMULATOR")).empty() && setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    std::vector<char*> argv;
    for (std::string& c : command) argv.push_back(c.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(123);
  }
  return pid;
}

// Runs the program to its end (see start).
Outcome run(const std::string& dir, const std::vector<std::string>& args, long fileLimit,
            bool boundMemory = false, const char* out = "/dev/null") {
  const std::string errPath = dir + "/../stderr.txt";
  const pid_t pid = start(dir, args, errPath, fileLimit, boundMemory, out);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errPath)};
}

// Pictures made here byte by byte, so that a case can damage any part of one on purpose: PNG chunks
// with their checksums, the pixels in stored (uncompressed) deflate blocks.
uint32_t crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (const unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

std::string bigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
  return bigEndian(static_cast<uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A zlib stream of `raw` in stored blocks, with its Adler-32.
std::string zlibStored(const std::string& raw) {
  std::string out("\x78\x01", 2);
  for (size_t at = 0; at == 0 || at < raw.size(); at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out +=
        {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(~n), static_cast<char>(~n >> 8)};
    out += raw.substr(at, n);
  }
  uint32_t a = 1, b = 0;
  for (const unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  return out + bigEndian(b << 16 | a);
}

// A PNG of one colour: each pixel `pixel` (its bytes as stored; for depths below 8, index or grey 0),
// unfiltered rows, interlaced or not; `extra` chunks (a palette, transparency) go before the pixels.
std::string flatPng(int width, int height, int colourType, int depth, bool interlaced,
                    const std::string& pixel, const std::string& extra = "") {
  const auto rows = [&](int w, int h) {
    const size_t bytes = depth < 8 ? (static_cast<size_t>(w) * depth + 7) / 8 : w * pixel.size();
    std::string row(1, '\0');  // no filter
    for (size_t i = 0; row.size() <= bytes; ++i) row += depth < 8 ? '\0' : pixel[i % pixel.size()];
    std::string all;
    for (int y = 0; y < h; ++y) all += row;
    return all;
  };
  std::string raw;
  if (!interlaced) {
    raw = rows(width, height);
  } else {
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    const int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
      const int w = width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0;
      const int h = height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0;
      if (w > 0 && h > 0) raw += rows(w, h);
    }
  }
  const std::string header = bigEndian(width) + bigEndian(height) +
                             std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0,
                                         static_cast<char>(interlaced)};
  return "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) + extra + pngChunk("IDAT", zlibStored(raw)) +
         pngChunk("IEND", "");
}

// A zlib stream of `size` zero bytes, a few hundred bytes however many: one block of the fixed codes, a
// literal zero and then copies of 258 bytes from one byte back, literals for the rest.
std::string zlibZeros(size_t size) {
  std::string out("\x78\x01", 2);
  unsigned pending = 0, count = 0;
  const auto bit = [&](unsigned b) {
    pending |= b << count;
    if (++count == 8) out += static_cast<char>(pending), pending = count = 0;
  };
  const auto code = [&](unsigned c, int length) {  // a code's bits go highest first
    for (int k = length - 1; k >= 0; --k) bit(c >> k & 1);
  };
  bit(1), bit(1), bit(0);  // the last block, of the fixed codes
  const unsigned kLiteralZero = 0x30, kCopy258 = 0xC5;
  for (size_t left = size, k = 0; left > 0; ++k) {
    if (k > 0 && left >= 258) {
      code(kCopy258, 8), code(0, 5);  // distance 1
      left -= 258;
    } else {
      code(kLiteralZero, 8);
      --left;
    }
  }
  code(0, 7);  // end of the block
  if (count) out += static_cast<char>(pending);
  return out + bigEndian(static_cast<uint32_t>(size % 65521) << 16 | 1);  // Adler-32 of zeros
}

// An RGB PNG whose header states `width` x `height` and whose data holds one row of black: the first
// row of the first pass, when interlaced.
std::string pngOfOneRow(uint32_t width, uint32_t height, bool interlaced) {
  const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00", 4) +
                             static_cast<char>(interlaced);
  const size_t row = 1 + 3 * static_cast<size_t>(interlaced ? (width + 7) / 8 : width);
  return "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) + pngChunk("IDAT", zlibZeros(row)) +
         pngChunk("IEND", "");
}

// Grey JPEGs made by hand: quantization of ones, and Huffman tables of one code each, of length 1.
std::string jpegSide(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
const std::string kJpegQuantization = std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
std::string jpegFrame(char kind, int width, int height) {
  return std::string("\xFF", 1) + kind + std::string("\x00\x0B\x08", 3) + jpegSide(height) + jpegSide(width) +
         std::string("\x01\x01\x11\x00", 4);
}
std::string jpegTable(char tableClass, char symbol) {
  return std::string("\xFF\xC4\x00\x14", 4) + tableClass + '\x01' + std::string(15, '\0') + symbol;
}
std::string jpegScan(int first, int last, int high, int low) {
  return std::string("\xFF\xDA\x00\x08\x01\x01\x00", 7) + static_cast<char>(first) + static_cast<char>(last) +
         static_cast<char>(high << 4 | low);
}

// A baseline grey JPEG whose frame states `width` x `height` and whose scan holds four blocks, each of
// zero difference and at once at its end.
std::string baselineOfFourBlocks(int width, int height) {
  return "\xFF\xD8" + kJpegQuantization + jpegFrame('\xC0', width, height) + jpegTable('\x00', '\x00') +
         jpegTable('\x10', '\x00') + jpegScan(0, 63, 0, 0) + std::string(1, '\0') + "\xFF\xD9";
}

// A progressive grey 64x64 JPEG (64 blocks, all zero) of a first DC scan, then for each of the first
// `coefficients` AC coefficients a first scan of 13 bits' shift and its 13 refinements: sound, of 1 +
// 14 * `coefficients` scans. Each AC scan is one run of 64 blocks to their end of band.
std::string progressiveOfManyScans(int coefficients) {
  std::string jpeg = "\xFF\xD8" + kJpegQuantization + jpegFrame('\xC2', 64, 64) + jpegTable('\x00', '\x00') +
                     jpegTable('\x10', '\x60') + jpegScan(0, 0, 0, 0) + std::string(8, '\0');
  for (int k = 1; k <= coefficients; ++k) {
    jpeg += jpegScan(k, k, 0, 13) + '\x01';  // the run's code, its 6 bits of length, padding
    for (int low = 12; low >= 0; --low) jpeg += jpegScan(k, k, low + 1, low) + '\x01';
  }
  return jpeg + "\xFF\xD9";
}

// A progressive grey JPEG of `side` x `side` whose one AC scan, ends of band over every block, is
// repeated `copies` times.
std::string progressiveOfRepeatedScan(int side, int copies) {
  std::string jpeg =
      "\xFF\xD8" + kJpegQuantization + jpegFrame('\xC2', side, side) + jpegTable('\x10', '\xE0');
  std::string bits;
  for (int blocks = ((side + 7) / 8) * ((side + 7) / 8); blocks > 0; blocks -= 32767)
    bits.append(1, '0').append(14, '1');
  bits.resize((bits.size() + 7) / 8 * 8, '1');
  std::string data;
  for (size_t i = 0; i < bits.size(); i += 8) {
    data += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    if (data.back() == '\xFF') data += '\0';
  }
  for (int k = 0; k < copies; ++k) jpeg += jpegScan(1, 63, 0, 0) + data;
  return jpeg + "\xFF\xD9";
}

// A segment of EXIF metadata that states the orientation, in either byte order.
std::string exifOrientation(int orientation, bool littleEndian) {
  const auto two = [&](int v) {
    return littleEndian ? std::string{static_cast<char>(v), static_cast<char>(v >> 8)} : jpegSide(v);
  };
  const auto four = [&](int v) { return littleEndian ? two(v) + two(0) : two(0) + two(v); };
  const std::string tiff = (littleEndian ? "II" : "MM") + two(42) + four(8) + two(1) + two(0x0112) + two(3) +
                           four(1) + two(orientation) + two(0) + four(0);
  return std::string("\xFF\xE1", 2) + jpegSide(static_cast<int>(2 + 6 + tiff.size())) +
         std::string("Exif\0\0", 6) + tiff;
}

// The IDAT chunk of a flatPng without extra chunks: after the signature and the header chunk.
constexpr size_t kPixelChunk = 8 + 25;
constexpr size_t kPixelData = kPixelChunk + 8;  // its zlib stream: 2 bytes, then a block's 5

// The chunk at `at` with its checksum made right again.
std::string withChunkChecksum(std::string png, size_t at) {
  const size_t length = static_cast<size_t>(static_cast<unsigned char>(png[at])) << 24 |
                        static_cast<unsigned char>(png[at + 1]) << 16 |
                        static_cast<unsigned char>(png[at + 2]) << 8 |
                        static_cast<unsigned char>(png[at + 3]);
  return png.replace(at + 8 + length, 4, bigEndian(crc32(png.substr(at + 4, 4 + length))));
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  const char* says;               // a part of the one line on standard error
  long fileLimit = 0;             // bytes; 0 for none
  bool asRoot = true;             // false: a case that root, who may write anywhere, cannot show
  bool boundMemory = false;       // a stated size that must be refused before anything is allocated
  const char* out = "/dev/null";  // where the standard output goes
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A JPEG that the program wrote of `frame` (480x288), made once.
const std::string& programJpeg(const std::string& frame) {
  static const std::string jpeg = [&] {
    char pattern[] = "/tmp/praxon-jpeg-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string dir = std::string(pattern) + "/work";
    mkdir(dir.c_str(), 0755);
    writeFile(dir + "/in.nv21", frame);
    run(dir, {"denoise", "in.nv21", "--size", "480x288", "-o", "out.jpg"}, 0);
    std::string bytes = readFile(dir + "/out.jpg");
    const std::string command = "rm -rf '" + std::string(pattern) + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    return bytes;
  }();
  return jpeg;
}

// The folder holds in.nv21 (a 480x288 frame), small.nv21 (320x240), narrow.nv21 (26x6000), tiny.nv21 (100
// bytes), small.png (a 4x4 picture), damaged.jpg (a table the decoder cannot hold), undefined.jpg and
// filled.jpg (a scan with a Huffman table that the file never defines, the second behind fill bytes),
// unquantized.jpg (the same without its quantization table), pictures damaged on purpose, keep.png, keep.jpg
// and keep.nv21 (earlier outputs that a failed write must leave as they are), the same in read-only.nv21
// (mode 0444) and in twin.nv21 and twin-link.nv21 (two hard links of one file), a FIFO fifo.nv21, a folder
// sub/ and a read-only folder locked/.
const Case kCases[] = {
    {"png_on_full_disk",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.png"},
     "File too large",
     16384},
    {"jpeg_on_full_disk",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.jpg"},
     "File too large",
     16384},
    // A picture of 5.9 kB, less than the program's write buffer holds: the write that fails is the last.
    {"small_jpeg_on_full_disk",
     {"denoise", "narrow.nv21", "--size", "26x6000", "--pass1", "0,0,0", "-o", "keep.jpg"},
     "File too large",
     4096},
    {"nv21_on_full_disk",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.nv21"},
     "File too large",
     16384},
    {"new_png_on_full_disk",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "new.png"},
     "File too large",
     16384},
    {"stated_size_beyond_file",
     {"burst", "tiny.nv21", "--size", "30000x30000", "-o", "keep.png"},
     "100 bytes",
     0,
     true,
     true},
    {"huge_stated_size",
     {"denoise", "tiny.nv21", "--size", "40000x40000", "-o", "keep.png"},
     "100 bytes",
     0,
     true,
     true},
    {"size_beyond_limit",
     {"burst", "tiny.nv21", "--size", "100000x100000", "-o", "keep.png"},
     "2 to 65534",
     0,
     true,
     true},
    {"odd_size", {"denoise", "in.nv21", "--size", "479x288", "-o", "keep.png"}, "even"},
    {"length_not_the_stated_size",
     {"burst", "in.nv21", "--size", "480x286", "-o", "keep.png"},
     "207360 bytes"},
    {"burst_too_small",
     {"burst", "small.nv21", "--size", "320x240", "-o", "keep.png"},
     "quarter-size copy (here 80x60) holds at least 8640 pixels"},
    {"directory_as_input", {"denoise", "sub", "-o", "keep.png"}, "is a directory"},
    {"jpeg_table_overruns",
     {"denoise", "damaged.jpg", "-o", "keep.png"},
     "Huffman table of the JPEG is damaged"},
    // The decoder takes the standard table for the one that the file leaves undefined (as motion JPEG
    // does), then finds too little data for the picture.
    {"jpeg_table_undefined",
     {"age-gender", "undefined.jpg", "--face", "0,0,8,8"},
     "its pixel data is damaged"},
    {"jpeg_table_undefined_after_fill_bytes",
     {"age-gender", "filled.jpg", "--face", "0,0,8,8"},
     "its pixel data is damaged"},
    {"jpeg_quantization_undefined",
     {"age-gender", "unquantized.jpg", "--face", "0,0,8,8"},
     "uses a quantization table that the file does not define"},
    {"missing_input", {"denoise", "none.png", "-o", "keep.png"}, "No such file or directory"},
    {"missing_folder",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "none/out.png"},
     "No such file or directory"},
    {"output_is_directory", {"denoise", "in.nv21", "--size", "480x288", "-o", "sub.png"}, "is a directory"},
    {"read_only_folder",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "locked/out.png"},
     "Permission denied",
     0,
     false},
    {"unknown_extension",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "out.bmp"},
     ".png, .jpg or .nv21"},
    {"denoise_level",
     {"denoise", "in.nv21", "--size", "480x288", "--pass1", "5,2,1", "-o", "keep.png"},
     "0-4"},
    {"denoise_spike",
     {"denoise", "in.nv21", "--size", "480x288", "--pass2", "1,1,2", "-o", "keep.png"},
     "0 or 1"},
    {"burst_threads_zero",
     {"burst", "in.nv21", "--size", "480x288", "--threads", "0", "-o", "keep.png"},
     "1 to 17"},
    {"burst_level", {"burst", "in.nv21", "--size", "480x288", "--luma", "8", "-o", "keep.png"}, "0 to 7"},
    {"burst_eleven_frames",
     {"burst", "in.nv21", "in.nv21", "in.nv21", "in.nv21", "in.nv21", "in.nv21", "in.nv21", "in.nv21",
      "in.nv21", "in.nv21", "in.nv21", "--size", "480x288", "-o", "keep.png"},
     "at most 10"},
    {"shake_shift_nan", {"shake", "in.nv21", "-o", "sub", "--shift", "nan"}, "finite"},
    {"shake_roll_inf", {"shake", "in.nv21", "-o", "sub", "--roll", "inf"}, "finite"},
    {"shake_frames_negative", {"shake", "in.nv21", "-o", "sub", "--frames", "-3"}, "1 to 10"},
    {"compare_frames_zero",
     {"compare", "in.nv21", "--dir", "sub", "--size", "480x288", "--frames", "0"},
     "1 to 10"},
    {"compare_side_negative",
     {"compare", "in.nv21", "--dir", "sub", "--size", "480x288", "--side", "-5"},
     "2 to 65534"},
    {"flash_eye_outside_picture",
     {"flash-eyes", "in.nv21", "--size", "480x288", "--face", "0,0,224,224", "--eyes", "0,64,1000,65", "-o",
      "keep.png"},
     "outside the 480x288 picture"},
    {"flash_eye_far_from_face",
     {"flash-eyes", "in.nv21", "--size", "480x288", "--face", "0,0,100,100", "--eyes", "30,40,400,40", "-o",
      "keep.png"},
     "far outside the face"},
    {"age_gender_orientation",
     {"age-gender", "in.nv21", "--size", "480x288", "--face", "10,10,100,100", "--orientation", "13"},
     "1 to 12"},
    {"age_gender_face_outside",
     {"age-gender", "in.nv21", "--size", "480x288", "--face", "400,10,100,100"},
     "inside"},
    {"not_a_number",
     {"burst", "in.nv21", "--size", "480x288", "--ghost", "2x", "-o", "keep.png"},
     "whole number"},
    {"option_twice", {"denoise", "in.nv21", "--size", "480x288", "-o", "a.png", "-o", "keep.png"}, "twice"},
    {"unknown_option", {"denoise", "in.nv21", "--raw", "480x288", "-o", "keep.png"}, "unknown option --raw"},
    {"unknown_option_last",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.png", "--bogus"},
     "unknown option --bogus"},
    {"flag_given_a_value",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.png", "--records=1"},
     "--records takes no value"},
    {"flag_followed_by_a_word",
     {"flash-eyes", "in.nv21", "--size", "480x288", "--face", "0,0,224,224", "--eyes", "50,64,100,65", "-o",
      "keep.png", "--white", "yes"},
     "takes one IN, not 2: in.nv21 yes"},
    {"end_of_options_alone", {"denoise", "--"}, "needs IN"},
    {"dashes_alone", {"denoise", "---"}, "unknown option ---"},
    {"help_of_no_command", {"help", "nothing"}, "no command \"nothing\""},
    {"help_on_full_standard_output",
     {"help"},
     "cannot write the standard output",
     0,
     true,
     false,
     "/dev/full"},
    {"usage_on_full_standard_output",
     {"denoise", "--help"},
     "cannot write the standard output",
     0,
     true,
     false,
     "/dev/full"},
    {"target_read_only",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "read-only.nv21"},
     "Permission denied",
     0,
     false},
    {"target_with_hard_links",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "twin.nv21"},
     "1 further hard link"},
    {"target_not_a_regular_file",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "fifo.nv21"},
     "not a regular file"},
    {"picture_not_the_stated_size",
     {"denoise", "small.png", "--size", "480x288", "-o", "keep.png"},
     "small.png gives frames of 4x4, not of --size 480x288"},
    // 5760x24 has as many pixels as 480x288 and a large enough quarter, but a side the engine refuses.
    {"burst_side_too_short",
     {"burst", "in.nv21", "--size", "5760x24", "-o", "keep.png"},
     "no frame with a side of 24 pixels or less"},
    {"burst_too_narrow_to_score",
     {"burst", "narrow.nv21", "--size", "26x6000", "-o", "keep.png"},
     "frames at least 28 pixels wide"},
    {"denoise_side_below_chroma_filters",
     {"denoise", "in.nv21", "--size", "4320x32", "-o", "keep.png"},
     "at least 40 pixels when a pass filters the chroma"},
    {"denoise_side_below_luma_filters",
     {"denoise", "in.nv21", "--size", "34560x4", "--pass1", "2,0,1", "-o", "keep.png"},
     "at least 10 pixels"},
    {"shake_from_raw_frame",
     {"shake", "in.nv21", "--size", "640x480", "-o", "sub"},
     "from a PNG or JPEG photograph, not a raw frame"},
    {"compare_result_of_another_size",
     {"compare", "small.png", "--dir", "sub", "--size", "480x288"},
     "small.png gives frames of 4x4, not of --size 480x288"},
    {"compare_nothing_inside_the_border",
     {"compare", "in.nv21", "--dir", "sub", "--size", "64x64"},
     "leave nothing to measure"},
    {"flash_eye_points_too_close",
     {"flash-eyes", "in.nv21", "--size", "480x288", "--face", "0,0,10,10", "--eyes", "0,0,2,2", "-o",
      "keep.png"},
     "too close together"},
    {"flash_eye_face_at_the_lowest_left",
     {"flash-eyes", "in.nv21", "--size", "480x288", "--face", "-2147483648,0,2,2", "--eyes", "1,1,2,2", "-o",
      "keep.png"},
     "far outside the face"},
    // Pictures that are damaged or cut short, named with the cause in words; a file that is no picture,
    // known from its first bytes however long it is; a JPEG too wide for its header.
    {"png_pixels_checksum",
     {"denoise", "pixels_crc.png", "-o", "keep.png"},
     "its pixel data is damaged: a checksum does not match"},
    {"png_pixels_stream_checksum",
     {"denoise", "pixels_adler.png", "-o", "keep.png"},
     "its pixel data is damaged: a checksum does not match"},
    {"png_pixels_undecodable",
     {"denoise", "pixels_block.png", "-o", "keep.png"},
     "its pixel data is damaged"},
    {"png_cut_short",
     {"denoise", "cut.png", "-o", "keep.png"},
     "cut.png: the file ends before its picture does"},
    {"jpeg_cut_short",
     {"denoise", "cut.jpg", "-o", "keep.png"},
     "cut.jpg: the file ends before its picture does"},
    {"jpeg_data_left_over",
     {"denoise", "left_over.jpg", "-o", "keep.png"},
     "its pixel data is damaged: coded data is left over after the picture"},
    {"text_as_jpeg", {"denoise", "text.jpg", "-o", "keep.png"}, "text.jpg: not a PNG or JPEG picture"},
    {"huge_non_picture",
     {"burst", "huge.png", "-o", "keep.png"},
     "huge.png: not a PNG or JPEG picture",
     0,
     true,
     true},
    // Headers that state far more than their data holds, a few hundred bytes each: refused when the data
    // ends, within a memory limit that the stated frame would exceed.
    {"png_stating_more_than_it_holds_to_denoise",
     {"denoise", "square-row.png", "-o", "keep.png"},
     "square-row.png: the PNG is damaged (Not enough image data)",
     0,
     true,
     true},
    {"png_stating_more_than_it_holds_to_flash_eyes",
     {"flash-eyes", "one-row.png", "--face", "0,0,100,100", "--eyes", "20,30,60,30", "-o", "keep.png"},
     "one-row.png: the PNG is damaged (Not enough image data)",
     0,
     true,
     true},
    {"png_stating_more_than_it_holds_to_shake",
     {"shake", "one-row.png", "-o", "sub"},
     "one-row.png: the PNG is damaged (Not enough image data)",
     0,
     true,
     true},
    {"interlaced_png_stating_more_than_it_holds",
     {"shake", "one-pass-row.png", "-o", "sub"},
     "one-pass-row.png: the PNG is damaged (Not enough image data)",
     0,
     true,
     true},
    {"interlaced_png_stating_more_than_it_holds_to_denoise",
     {"denoise", "burst-pass-row.png", "-o", "keep.png"},
     "burst-pass-row.png: the PNG is damaged (Not enough image data)",
     0,
     true,
     true},
    // The denoiser's limit, known from the header.
    {"denoise_frame_beyond_the_work_buffer",
     {"denoise", "one-row.png", "-o", "keep.png"},
     "frames of 40000x35000 are too large: the denoiser's work buffer would exceed 2 GiB",
     0,
     true,
     true},
    {"interlaced_png_stating_more_than_it_holds_to_burst",
     {"burst", "burst-pass-row.png", "-o", "keep.png"},
     "burst-pass-row.png: the PNG is damaged (Not enough image data)",
     0,
     true,
     true},
    {"jpeg_stating_more_than_it_holds",
     {"shake", "four-blocks.jpg", "-o", "sub"},
     "four-blocks.jpg: its pixel data is damaged (Corrupt JPEG data: premature end of data segment)",
     0,
     true,
     true},
    {"jpeg_stating_more_than_it_holds_to_flash_eyes",
     {"flash-eyes", "four-blocks.jpg", "--face", "0,0,100,100", "--eyes", "20,30,60,30", "-o", "keep.png"},
     "four-blocks.jpg: its pixel data is damaged (Corrupt JPEG data: premature end of data segment)",
     0,
     true,
     true},
    // The estimator's limit on the frame is known from the header, before any row is decoded.
    {"age_gender_frame_beyond_the_block",
     {"age-gender", "square.png", "--face", "0,0,100,100"},
     "a 4000x4000 frame does not fit its block beside the engine",
     0,
     true,
     true},
    {"jpeg_of_too_many_scans",
     {"denoise", "many-scans.jpg", "-o", "keep.png"},
     "many-scans.jpg: the JPEG is damaged (more than 200 scans, which no picture needs)"},
    {"jpeg_scan_repeated",
     {"denoise", "repeated-scan.jpg", "-o", "keep.png"},
     "repeated-scan.jpg: its pixel data is damaged (Inconsistent progression sequence"},
    {"jpeg_behind_too_many_fill_bytes",
     {"denoise", "long-fill.jpg", "-o", "keep.png"},
     "long-fill.jpg: not a PNG or JPEG picture"},
    {"jpeg_beyond_its_header",
     {"compare", "wide.nv21", "--dir", "wide", "--size", "32768x66", "--frames", "1", "--crop",
      "0,0,32768,66", "-o", "side.jpg"},
     "a JPEG is at most 65500 pixels wide and high, not 65540x66"},
    // Refused before the work, not after it.
    {"jpeg_beyond_decoders",
     {"denoise", "wider.nv21", "--size", "65502x40", "-o", "keep.jpg"},
     "a JPEG is at most 65500 pixels wide and high, not 65502x40"},
};

// Every earlier output that the folder holds.
const char* const kEarlierOutputs[] = {"keep.png",       "keep.jpg",  "keep.nv21",
                                       "read-only.nv21", "twin.nv21", "twin-link.nv21"};

// A 4x4 RGB PNG of a gradient.
const char kSmallPng[] =
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08"
    "\x02\x00\x00\x00\x26\x93\x09\x29\x00\x00\x00\x2F\x49\x44\x41\x54\x78\xDA\x63\xD0\xD0\xD0\x30\x32"
    "\x32\xB2\xB1\xB1\x71\x73\x73\x63\x80\x50\x01\x01\x01\x51\x51\x51\x0C\x10\x2A\x25\x25\x25\x2F\x2F"
    "\x8F\x01\x42\x55\x54\x54\x34\x35\x35\x01\x00\x5A\xAB\x0F\xF1\x6F\x60\x5C\x63\x00\x00\x00\x00\x49"
    "\x45\x4E\x44\xAE\x42\x60\x82";

// A folder of the files above, removed after the test.
class ProgramFolder : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/praxon-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ + "/work";
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    std::string frame(480 * 288 * 3 / 2, '\0');
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>((i * 2654435761u) >> 24);
    writeFile(dir_ + "/in.nv21", frame);
    writeFile(dir_ + "/tiny.nv21", std::string(100, 'x'));
    writeFile(dir_ + "/small.nv21", frame.substr(0, 320 * 240 * 3 / 2));
    // A JPEG whose one Huffman table counts 255 + 2 codes, more than the 256 a table can hold.
    std::string table = std::string("\xFF\xD8\xFF\xC4\x01\x14\x00\xFF\x02", 9) + std::string(14, '\0');
    writeFile(dir_ + "/damaged.jpg", table + std::string(257, '\x01') + "\xFF\xD9");
    // A 16x16 grey JPEG whose scan decodes with the AC table 0, which no segment defines.
    const std::string quantization = std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    const std::string frameHeader("\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13);
    const std::string dcTable =
        std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\x00\xFF\xD9", 14);
    const std::string undefined = "\xFF\xD8" + quantization + frameHeader + dcTable + scan;
    writeFile(dir_ + "/undefined.jpg", undefined);
    // The same behind fill bytes, which the decoder skips before the start marker.
    writeFile(dir_ + "/filled.jpg", "\xFF\xFF" + undefined);
    writeFile(dir_ + "/small.png", std::string(kSmallPng, sizeof kSmallPng - 1));
    writeFile(dir_ + "/narrow.nv21", std::string(26 * 6000 * 3 / 2, '\x80'));
    for (const char* keep : {"keep.png", "keep.jpg", "keep.nv21", "read-only.nv21", "twin.nv21"})
      writeFile(dir_ + "/" + keep, "an earlier output");
    ASSERT_EQ(chmod((dir_ + "/read-only.nv21").c_str(), 0444), 0);
    ASSERT_EQ(link((dir_ + "/twin.nv21").c_str(), (dir_ + "/twin-link.nv21").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ + "/fifo.nv21").c_str(), 0644), 0);
    writeFile(dir_ + "/unquantized.jpg", "\xFF\xD8" + frameHeader + dcTable + scan);
    // Pictures to read: sound ones, and copies damaged on purpose.
    const std::string sound = flatPng(71, 67, 2, 8, false, "\xC8\x64\x32");
    writeFile(dir_ + "/sound.png", sound);
    std::string flipped = sound;
    flipped[kPixelData + 7 + 10] ^= 4;  // a byte of the first row's pixels
    writeFile(dir_ + "/pixels_crc.png", flipped);
    writeFile(dir_ + "/pixels_adler.png", withChunkChecksum(flipped, kPixelChunk));
    std::string block = sound;
    block[kPixelData + 2] = 7;  // a block of the reserved type
    writeFile(dir_ + "/pixels_block.png", withChunkChecksum(block, kPixelChunk));
    writeFile(dir_ + "/cut.png", sound.substr(0, sound.size() / 2));
    const std::string jpeg = programJpeg(frame);
    ASSERT_GT(jpeg.size(), 1000u);
    writeFile(dir_ + "/sound.jpg", jpeg);
    writeFile(dir_ + "/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    // Coded bytes (a stuffed 0xFF among them) between the picture's data and its end marker, as a scan
    // that went astray in damaged data leaves them.
    std::string leftOver;
    for (int k = 1; k <= 64; ++k) leftOver += k == 33 ? std::string("\xFF\x00", 2) : std::string(1, char(k));
    writeFile(dir_ + "/left_over.jpg", jpeg.substr(0, jpeg.size() - 2) + leftOver + "\xFF\xD9");
    writeFile(dir_ + "/text.jpg", "not a picture\n");
    writeFile(dir_ + "/one-row.png", pngOfOneRow(40000, 35000, false));
    writeFile(dir_ + "/one-pass-row.png", pngOfOneRow(40000, 35000, true));
    writeFile(dir_ + "/burst-pass-row.png", pngOfOneRow(20000, 20000, true));
    writeFile(dir_ + "/square-row.png", pngOfOneRow(20000, 20000, false));
    writeFile(dir_ + "/square.png", pngOfOneRow(4000, 4000, false));
    writeFile(dir_ + "/four-blocks.jpg", baselineOfFourBlocks(40000, 35000));
    writeFile(dir_ + "/many-scans.jpg", progressiveOfManyScans(15));
    writeFile(dir_ + "/repeated-scan.jpg", progressiveOfRepeatedScan(64, 3));
    writeFile(dir_ + "/long-fill.jpg", std::string(5000, '\xFF') + jpeg);
    // 3 GiB, of which nothing is stored: frames of 32768x66, and of 65502x40 in wider.nv21, hold zeros.
    const auto sparse = [](const std::string& path, off_t size) {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
      return fd >= 0 && ftruncate(fd, size) == 0 && close(fd) == 0;
    };
    writeFile(dir_ + "/huge.png", "not a picture");
    ASSERT_TRUE(sparse(dir_ + "/huge.png", off_t{3} << 30));
    ASSERT_EQ(mkdir((dir_ + "/wide").c_str(), 0755), 0);
    for (const char* name : {"wide.nv21", "wide/clean-0.nv21", "wide/frame-0.nv21"})
      ASSERT_TRUE(sparse(dir_ + "/" + name, 32768 * 66 * 3 / 2));
    ASSERT_TRUE(sparse(dir_ + "/wider.nv21", 65502 * 40 * 3 / 2));
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/sub.png").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/locked").c_str(), 0555), 0);
  }
  void TearDown() override {
    chmod((dir_ + "/locked").c_str(), 0755);
    const std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string root_, dir_;
};

class ProgramTest : public ProgramFolder, public testing::WithParamInterface<Case> {};

TEST_P(ProgramTest, RefusesWithOneLineAndLeavesEveryFileAsItWas) {
  const Case& c = GetParam();
  if (!c.asRoot && geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  const std::set<std::string> before = listing(dir_);
  const Outcome out = run(dir_, c.args, c.fileLimit, c.boundMemory, c.out);
  EXPECT_GT(out.exitCode, 0);
  EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << out.err;
  EXPECT_NE(out.err.find(c.says), std::string::npos) << out.err;
  EXPECT_EQ(listing(dir_), before);
  for (const char* keep : kEarlierOutputs)
    EXPECT_EQ(readFile(dir_ + "/" + keep), "an earlier output") << keep;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The same write with room on the disk replaces the earlier output whole and leaves nothing beside it.
TEST_F(ProgramFolder, ReplacesAnOutputWholeWhenTheWriteSucceeds) {
  const std::set<std::string> before = listing(dir_);
  for (const char* keep : {"keep.png", "keep.jpg", "keep.nv21"}) {
    const Outcome out = run(dir_, {"denoise", "in.nv21", "--size", "480x288", "-o", keep}, 0);
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.err, "");
  }
  EXPECT_EQ(listing(dir_), before);
  EXPECT_EQ(readFile(dir_ + "/keep.nv21").size(), 480u * 288 * 3 / 2);
  EXPECT_EQ(readFile(dir_ + "/keep.png").substr(1, 3), "PNG");
  EXPECT_EQ(readFile(dir_ + "/keep.jpg").substr(0, 2), "\xff\xd8");
}

// Interleaved 8-bit RGB rows, as a picture holds them.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> samples;
};

// The frame's colours by full-range BT.601 (each V, U pair serving its 2x2 block), from the formula.
Rgb rgbOfFrame(const std::string& nv21, int width, int height) {
  Rgb out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  const auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t chroma =
          static_cast<size_t>(width) * height + static_cast<size_t>(y / 2) * width + (x & ~1);
      const double l = static_cast<uint8_t>(nv21[static_cast<size_t>(y) * width + x]);
      const double v = static_cast<uint8_t>(nv21[chroma]) - 128.0,
                   u = static_cast<uint8_t>(nv21[chroma + 1]) - 128.0;
      uint8_t* p = &out.samples[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = byte(l + 1.402 * v);
      p[1] = byte(l - 0.344136 * u - 0.714136 * v);
      p[2] = byte(l + 1.772 * u);
    }
  return out;
}

// A PNG's pixels as 8-bit RGB, by libpng; empty when it cannot be read.
Rgb decodePng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  Rgb out{static_cast<int>(image.width), static_cast<int>(image.height),
          std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.samples.data(), 0, nullptr)) return {};
  return out;
}

// A JPEG's pixels as 8-bit RGB, by libjpeg, at 1 / `scale` of its size (1, 2, 4 or 8); empty when it
// cannot be read.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

Rgb decodeJpeg(const std::string& path, unsigned scale = 1) {
  const std::string bytes = readFile(path);
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr i) {
    std::longjmp(reinterpret_cast<JpegErrors*>(i->err)->jump, 1);
  };
  Rgb out;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  info.scale_denom = scale;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.samples.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out.samples[static_cast<size_t>(info.output_scanline) * out.width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

double psnr(const Rgb& a, const Rgb& b) {
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const double d = a.samples[i] - b.samples[i];
    sum += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.samples.size()) / std::max(sum, 1e-9));
}

// A frame of smooth colours with edges: luma ramps that wrap, chroma ramps across and down.
std::string colourFrame(int width, int height, int seed) {
  std::string f(static_cast<size_t>(width) * height * 3 / 2, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      f[static_cast<size_t>(y) * width + x] = static_cast<char>(x * 3 + y * 5 + seed);
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) {
      const size_t at = static_cast<size_t>(width) * height + static_cast<size_t>(y) * width + 2 * x;
      f[at] = static_cast<char>(64 + (x * 4 + seed) % 128);
      f[at + 1] = static_cast<char>(192 - (y * 6 + seed) % 128);
    }
  return f;
}

// A written picture holds the frame: a PNG its RGB exactly, a JPEG nearly, and the side-by-side picture of
// `compare` the two frames' rectangles with the white gap between them. The sides are no multiple of a
// JPEG's blocks, and the rectangle starts on an odd row and column, between the frame's chroma pairs.
TEST_F(ProgramFolder, WritesTheFramesColours) {
  const int w = 102, h = 70;
  const std::string frame = colourFrame(w, h, 0), other = colourFrame(w, h, 77);
  writeFile(dir_ + "/colour.nv21", frame);
  for (const char* out : {"out.nv21", "out.png", "out.jpg"}) {
    // With every filter off the denoiser hands the frame on as it is (the .nv21 shows it).
    const Outcome o =
        run(dir_, {"denoise", "colour.nv21", "--size", "102x70", "--pass1", "0,0,0", "-o", out}, 0);
    ASSERT_EQ(o.exitCode, 0) << out << ": " << o.err;
  }
  ASSERT_EQ(readFile(dir_ + "/out.nv21"), frame);
  const Rgb expected = rgbOfFrame(frame, w, h);
  const Rgb png = decodePng(dir_ + "/out.png");
  EXPECT_EQ(png.width, w);
  EXPECT_EQ(png.height, h);
  EXPECT_TRUE(png.samples == expected.samples) << "the PNG's pixels are not the frame's colours";
  const Rgb jpeg = decodeJpeg(dir_ + "/out.jpg");
  ASSERT_EQ(jpeg.width, w);
  ASSERT_EQ(jpeg.height, h);
  EXPECT_GT(psnr(jpeg, expected), 40);

  writeFile(dir_ + "/sub/frame-0.nv21", frame);
  writeFile(dir_ + "/sub/clean-0.nv21", frame);
  writeFile(dir_ + "/result.nv21", other);
  const Outcome o = run(dir_,
                        {"compare", "result.nv21", "--dir", "sub", "--size", "102x70", "--frames", "1",
                         "--crop", "3,5,41,33", "-o", "side.png"},
                        0);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const Rgb side = decodePng(dir_ + "/side.png"), after = rgbOfFrame(other, w, h);
  ASSERT_EQ(side.width, 2 * 41 + 4);
  ASSERT_EQ(side.height, 33);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < side.width; ++x) {
      const Rgb& from = x < 41 ? expected : after;
      const int fx = 3 + (x < 41 ? x : x - 45);
      for (int c = 0; c < 3; ++c) {
        const int want =
            x >= 41 && x < 45 ? 255 : from.samples[(static_cast<size_t>(5 + y) * w + fx) * 3 + c];
        ASSERT_EQ(side.samples[(static_cast<size_t>(y) * side.width + x) * 3 + c], want)
            << "pixel " << x << "," << y << " colour " << c;
      }
    }
}

// A large frame is written with a few rows of memory beside it: 8192x8192 (96 MiB) within the 256 MiB
// of the memory-bounded cases, where the picture's RGB alone would take 192 MiB more.
TEST_F(ProgramFolder, WritesALargeFrameWithinLittleMoreThanItsMemory) {
  if (!std::getenv("PRAXON_LIMIT_MEMORY")) GTEST_SKIP() << "no memory limit in this build";
  const int fd = open((dir_ + "/large.nv21").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_TRUE(fd >= 0 && ftruncate(fd, off_t{8192} * 8192 * 3 / 2) == 0 && close(fd) == 0);
  const Outcome o = run(dir_,
                        {"flash-eyes", "large.nv21", "--size", "8192x8192", "--face", "100,100,400,400",
                         "--eyes", "200,250,400,250", "-o", "large.jpg"},
                        0, true);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // Zeros are luma 0 and chroma 128 less 128: (0, 135, 0) in RGB. Read at an eighth of its size, the
  // whole file is decoded all the same.
  const Rgb jpeg = decodeJpeg(dir_ + "/large.jpg", 8);
  ASSERT_EQ(jpeg.width, 1024);
  ASSERT_EQ(jpeg.height, 1024);
  int most = 0;
  for (size_t i = 0; i < jpeg.samples.size(); ++i)
    most = std::max(most, std::abs(jpeg.samples[i] - (i % 3 == 1 ? 135 : 0)));
  EXPECT_LE(most, 1);
}

// A replaced output keeps what the user gave it: its mode, and a symbolic link, which is written
// through (beside the file it points to, in another folder or not yet existing). A name as long as a
// folder takes is written too.
struct Replacing {
  const char* name;
  const char* link;    // a symbolic link made before the run, as "name>points-to", or ""
  const char* output;  // -o
  const char* file;    // where the frame must arrive
  mode_t mode;         // the target's mode before and after; 0 for a new file
};

void PrintTo(const Replacing& c, std::ostream* out) { *out << c.name; }

const Replacing kReplacing[] = {
    {"private_mode_kept", "", "keep.nv21", "keep.nv21", 0600},
    {"read_only_mode_kept_by_root", "", "keep.nv21", "keep.nv21", 0400},
    {"through_link", "link.nv21>keep.nv21", "link.nv21", "keep.nv21", 0640},
    {"through_link_from_another_folder", "sub/link.nv21>../keep.nv21", "sub/link.nv21", "keep.nv21", 0644},
    {"through_link_to_a_new_file", "link.nv21>sub/new.nv21", "link.nv21", "sub/new.nv21", 0},
    {"longest_name", "", "", "", 0},
};

class ReplacingTest : public ProgramFolder, public testing::WithParamInterface<Replacing> {};

TEST_P(ReplacingTest, KeepsTheTargetsModeAndLinks) {
  const Replacing& c = GetParam();
  // A name of 255 bytes, the most that a folder holds, leaves no room for a suffix.
  const std::string longest = std::string(250, 'n') + ".nv21";
  const std::string output = *c.output ? c.output : longest, file = *c.file ? c.file : longest;
  if (c.mode == 0400 && geteuid() != 0) GTEST_SKIP() << "only root may write a file of mode 0400";
  if (c.mode) {
    ASSERT_EQ(chmod((dir_ + "/" + file).c_str(), c.mode), 0);
  }
  std::string link = c.link;
  if (!link.empty()) {
    const size_t arrow = link.find('>');
    ASSERT_EQ(symlink(link.substr(arrow + 1).c_str(), (dir_ + "/" + link.substr(0, arrow)).c_str()), 0);
    link = link.substr(0, arrow);
  }
  std::set<std::string> expected = listing(dir_);
  expected.insert(file);
  const Outcome out = run(dir_, {"denoise", "in.nv21", "--size", "480x288", "-o", output}, 0);
  EXPECT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(listing(dir_), expected);
  EXPECT_EQ(readFile(dir_ + "/" + file).size(), 480u * 288 * 3 / 2);
  struct stat st {};
  ASSERT_EQ(lstat((dir_ + "/" + file).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  if (c.mode) {
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  if (!link.empty()) {
    ASSERT_EQ(lstat((dir_ + "/" + link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacingTest, testing::ValuesIn(kReplacing),
                         [](const testing::TestParamInfo<Replacing>& info) {
                           return std::string(info.param.name);
                         });

// A run ended by a signal while it writes leaves the folder as it was: no temporary, and no frame of
// the new burst beside those of the old one.
TEST_F(ProgramFolder, EndedWhileWritingLeavesTheFolderAsItWas) {
  // A photograph large enough for the default frames, and an earlier burst of two frames.
  const int w = 2048, h = 1216;
  std::string frame(static_cast<size_t>(w) * h * 3 / 2, '\0');
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>((i * 2654435761u) >> 24);
  writeFile(dir_ + "/photo.nv21", frame);
  ASSERT_EQ(
      run(dir_, {"denoise", "photo.nv21", "--size", "2048x1216", "--pass1", "0,0,0", "-o", "photo.png"}, 0)
          .exitCode,
      0);
  for (const char* old : {"sub/frame-0.nv21", "sub/clean-0.nv21", "sub/frame-1.nv21", "sub/clean-1.nv21"})
    writeFile(dir_ + "/" + old, "an earlier frame");
  const std::set<std::string> before = listing(dir_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t pid =
        start(dir_, {"shake", "photo.png", "-o", "sub", "--frames", "10"}, root_ + "/stderr.txt");
    // Once the first frame's temporary exists, the others are still being made.
    bool seen = false;
    int status = 0;
    while (!seen && waitpid(pid, &status, WNOHANG) == 0) {
      for (const std::string& name : listing(dir_ + "/sub")) seen = seen || name[0] == '.';
      if (!seen) usleep(200);
    }
    ASSERT_TRUE(seen) << "the burst was written before a signal could end it";
    kill(pid, signal);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
    EXPECT_EQ(listing(dir_), before) << "signal " << signal;
    EXPECT_EQ(readFile(dir_ + "/sub/frame-1.nv21"), "an earlier frame");
  }
}

// Sound pictures are read whatever their layout: each of these pictures of one colour, 71x67 (so that
// a column and a row are dropped), cut by `shake` into a 2x2 frame, gives the colour's full-range BT.601
// luma and chroma. Samples of 16 bits keep their high byte, grey fills the three colours, a palette is
// looked up, and transparency is dropped, not blended.
TEST_F(ProgramFolder, ReadsPicturesOfEveryLayoutAsTheirColour) {
  const std::string orange = "\xC8\x64\x32";  // (200, 100, 50): luma 124.2, V 182.07, U 86.13
  const std::string palette = pngChunk("PLTE", orange + std::string(9, '\x10'));
  const struct {
    const char* name;
    std::string png;
    int y, v, u;
  } layouts[] = {
      {"rgb", flatPng(71, 67, 2, 8, false, orange), 124, 182, 86},
      {"rgb_16_interlaced", flatPng(71, 67, 2, 16, true, std::string("\xC8\x07\x64\xFF\x32\x00", 6)), 124,
       182, 86},
      {"rgba_interlaced", flatPng(71, 67, 6, 8, true, orange + "\x0A"), 124, 182, 86},
      {"palette_2_transparent", flatPng(71, 67, 3, 2, false, "", palette + pngChunk("tRNS", "\x00")), 124,
       182, 86},
      {"grey", flatPng(71, 67, 0, 8, false, "\x5A"), 90, 128, 128},
      {"grey_16", flatPng(71, 67, 0, 16, false, "\x5A\xFF"), 90, 128, 128},
      {"grey_alpha", flatPng(71, 67, 4, 8, false, std::string("\x5A\x00", 2)), 90, 128, 128},
      {"grey_1_interlaced", flatPng(71, 67, 0, 1, true, ""), 0, 128, 128},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    writeFile(dir_ + "/flat.png", layout.png);
    const Outcome out = run(dir_,
                            {"shake", "flat.png", "-o", "sub", "--frames", "1", "--size", "2x2", "--noise",
                             "0", "--shift", "0", "--roll", "0"},
                            0);
    ASSERT_EQ(out.exitCode, 0) << out.err;
    const std::string frame = readFile(dir_ + "/sub/clean-0.nv21");
    ASSERT_EQ(frame.size(), 6u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<unsigned char>(frame[i]), layout.y);
    EXPECT_EQ(static_cast<unsigned char>(frame[4]), layout.v);
    EXPECT_EQ(static_cast<unsigned char>(frame[5]), layout.u);
  }
}

// A picture's kind is told by its first bytes, a JPEG's start marker may follow fill bytes, and padding
// before its end marker is no damage.
TEST_F(ProgramFolder, ReadsSoundPicturesByTheirContent) {
  const std::string jpeg = readFile(dir_ + "/sound.jpg");
  writeFile(dir_ + "/named.png", jpeg);
  writeFile(dir_ + "/behind_fill.jpg", "\xFF\xFF" + jpeg);
  // Zeros before the end marker, as some cameras pad their files.
  writeFile(dir_ + "/padded.jpg", jpeg.substr(0, jpeg.size() - 2) + std::string(300, '\0') + "\xFF\xD9");
  for (const char* input : {"sound.png", "sound.jpg", "named.png", "behind_fill.jpg", "padded.jpg"}) {
    const Outcome out = run(dir_, {"denoise", input, "-o", "out.png"}, 0);
    EXPECT_EQ(out.exitCode, 0) << input << ": " << out.err;
  }
}

// A JPEG is read as it is shown: a 64x96 picture of four grey quadrants, stored with each of the eight
// EXIF orientations, gives the frame of the picture as the orientation shows it, and a face box
// measured on the shown picture lies inside it.
TEST_F(ProgramFolder, ReadsAJpegAsItsOrientationShowsIt) {
  const int w = 64, h = 96;
  const int levels[4] = {40, 100, 160, 220};  // top left, top right, bottom left, bottom right, as stored
  std::string stored(w * h * 3 / 2, '\x80');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      stored[static_cast<size_t>(y) * w + x] = static_cast<char>(levels[(y >= h / 2) * 2 + (x >= w / 2)]);
  writeFile(dir_ + "/stored.nv21", stored);
  ASSERT_EQ(
      run(dir_, {"denoise", "stored.nv21", "--size", "64x96", "--pass1", "0,0,0", "-o", "stored.jpg"}, 0)
          .exitCode,
      0);
  const std::string jpeg = readFile(dir_ + "/stored.jpg");
  // The stored quadrant that each shown quadrant holds (in the order above): mirrored (2), turned by
  // 180 degrees (3), flipped (4), rows and columns exchanged (5), turned by 90 degrees clockwise (6),
  // exchanged the other way (7), turned counterclockwise (8).
  const int shown[9][4] = {{},           {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
                           {0, 2, 1, 3}, {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2}};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    writeFile(dir_ + "/turned.jpg",
              jpeg.substr(0, 2) + exifOrientation(orientation, orientation % 2) + jpeg.substr(2));
    const Outcome out = run(dir_, {"denoise", "turned.jpg", "--pass1", "0,0,0", "-o", "shown.nv21"}, 0);
    ASSERT_EQ(out.exitCode, 0) << out.err;
    const std::string frame = readFile(dir_ + "/shown.nv21");
    ASSERT_EQ(frame.size(), stored.size());
    const int sw = orientation >= 5 ? h : w, sh = orientation >= 5 ? w : h;
    for (int q = 0; q < 4; ++q) {
      const int x = (q % 2 ? 3 : 1) * sw / 4, y = (q / 2 ? 3 : 1) * sh / 4;
      EXPECT_NEAR(static_cast<unsigned char>(frame[static_cast<size_t>(y) * sw + x]),
                  levels[shown[orientation][q]], 4)
          << "quadrant " << q;
    }
    if (orientation == 6) {
      // A box inside the shown 96x64 picture, not inside the stored 64x96 one.
      const Outcome ages = run(dir_, {"age-gender", "turned.jpg", "--face", "40,20,48,40"}, 0);
      EXPECT_EQ(ages.exitCode, 0) << ages.err;
    }
  }
}

}  // namespace
