// The host program as a user meets it, run as a child process: every refused command ends with a
// non-zero exit and one line on standard error, and leaves no damaged output and no stray file behind,
// whether it was refused for its arguments, for a stated size that the input cannot hold, or because
// the disk filled up while it wrote.
//
// PRAXON_PROGRAM names the program; PRAXON_EMULATOR, when set, is the command line that runs it (words
// separated by spaces), as under cross-compilation. With PRAXON_LIMIT_MEMORY set (builds without
// sanitizers, whose shadow memory such a limit would refuse) the cases of huge stated sizes run with
// 256 MiB of data, so that a program that allocates before it checks fails them.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The folder holds in.nv21 (a 480x288 frame), small.nv21 (320x240), tiny.nv21 (100 bytes), small.png
// (a 4x4 picture), damaged.jpg (a table the decoder cannot hold), undefined.jpg and filled.jpg (a scan
// with a table that the file never defines, the second behind fill bytes), keep.png, keep.jpg and
// keep.nv21 (earlier outputs that a failed write must leave as they are), the same in read-only.nv21
// (mode 0444) and in twin.nv21 and twin-link.nv21 (two hard links of one file), a FIFO fifo.nv21, a
// folder sub/ and a read-only folder locked/.
const Case kCases[] = {
    {"png_on_full_disk",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.png"},
     "File too large",
     16384},
    {"jpeg_on_full_disk",
     {"denoise", "in.nv21", "--size", "480x288", "-o", "keep.jpg"},
     "File too large",
     16384},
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
    {"jpeg_table_undefined",
     {"denoise", "undefined.jpg", "-o", "keep.png"},
     "uses a Huffman table that the file does not define"},
    {"jpeg_table_undefined_after_fill_bytes",
     {"denoise", "filled.jpg", "-o", "keep.png"},
     "uses a Huffman table that the file does not define"},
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
    for (const char* keep : {"keep.png", "keep.jpg", "keep.nv21", "read-only.nv21", "twin.nv21"})
      writeFile(dir_ + "/" + keep, "an earlier output");
    ASSERT_EQ(chmod((dir_ + "/read-only.nv21").c_str(), 0444), 0);
    ASSERT_EQ(link((dir_ + "/twin.nv21").c_str(), (dir_ + "/twin-link.nv21").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ + "/fifo.nv21").c_str(), 0644), 0);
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
TEST_F(ProgramTest, ReplacesAnOutputWholeWhenTheWriteSucceeds) {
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

}  // namespace
