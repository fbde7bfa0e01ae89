// The tools run as child processes on tiny data folders made here: what they cannot do with a folder
// or a request they refuse with one line on standard error and exit 1, writing nothing; and a folder
// just large enough is taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. runTool passes it on, so a tool runs with the
// test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- Data folders ----

// A tar archive of (name, bytes) entries, gzip-compressed.
void writeTarGz(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // Each entry is a 512-byte header, the bytes, and zeros up to the next multiple of 512. Numbers
  // in the header are octal text ended by a zero byte, at the fixed offsets of the ustar format.
  std::string tar;
  for (const auto& [name, bytes] : entries) {
    std::string header(512, '\0');
    // At most 99 bytes, so that the 100-byte name field keeps its closing zero; a longer name
    // would be cut.
    name.copy(header.data(), 99);
    std::snprintf(&header[100], 8, "%07o", 0644);
    std::snprintf(&header[108], 8, "%07o", 0);
    std::snprintf(&header[116], 8, "%07o", 0);
    std::snprintf(&header[124], 12, "%011o", unsigned(bytes.size()));
    std::snprintf(&header[136], 12, "%011o", 0);
    header[156] = '0';
    // The octal escape takes three digits at most, so this is ustar, a zero byte and the version
    // 00: eight bytes. The explicit length keeps the string from ending at the zero.
    std::string("ustar\00000", 8).copy(&header[257], 8);
    // The checksum is taken over the header with its own field filled with spaces, so this must
    // follow every other field and come before the sum.
    std::fill(header.begin() + 148, header.begin() + 156, ' ');
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    // Six digits and a zero byte fill seven of the eight places; the last keeps its space, as the
    // format has it.
    std::snprintf(&header[148], 8, "%06o", sum);
    // The outer remainder adds nothing when the length is already a multiple of 512. A 96 x 96
    // picture from ppm has 13 + 27648 = 27661 bytes, 13 past a multiple, and gets 499 zeros.
    tar += header + bytes + std::string((512 - bytes.size() % 512) % 512, '\0');
  }
  // Two zero blocks end a tar archive, so even an empty list gives a readable one.
  tar += std::string(1024, '\0');
  gzFile gz = gzopen(path.c_str(), "wb");
  // ASSERT_NE leaves only this function, which must return void for it; makeFolder goes on, with
  // the failure recorded.
  ASSERT_NE(gz, nullptr);
  EXPECT_EQ(gzwrite(gz, tar.data(), unsigned(tar.size())), int(tar.size()));
  EXPECT_EQ(gzclose(gz), Z_OK);
}

// A binary PPM picture of a smooth pattern that differs with `seed`.
std::string ppm(int width, int height, int seed) {
  // Channel values run from 30 to 229. 37 and 200 share no factor, so seeds less than 200 apart
  // give different pictures.
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) out += char((x * (c + 1) + y * 3 + seed * 37) % 200 + 30);
  return out;
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before a tool
  // is started.
  std::ofstream(path, std::ios::binary) << text;
}

// A data folder: faces `first` to `last` (those that `keep` keeps), in four archives by number, each
// labelled; `frontal` lists the frontal ones. `twice` stores one face a second time, `dropped` leaves
// one out of the archives; `labels` replaces labels.csv. Also four photographs under the names that the
// cascade trainer takes and a flash photograph, as PPM under .jpg names.
struct Folder {
  // Cases fill this by position, as in {1, 70}, or by name in declaration order, so moving a
  // member changes or breaks the table below.
  int first = 1, last = 100;
  std::function<bool(int)> keep = [](int) { return true; };
  std::string frontal = "train/1.jpg\ntrain/2.jpg\ntrain/3.jpg\n";
  int twice = 0, dropped = 0;
  // Null means the generated table; an empty string is not null and writes an empty file.
  const char* labels = nullptr;
  const char* eyes = nullptr;  // eyes/eyes.csv
};

// Collects labels and archive entries in one pass, then writes them. Faces refused by keep are
// missing from both, whereas a dropped face keeps its label row, which is the mismatch that the
// loader has to report.
void makeFolder(const fs::path& dir, const Folder& f) {
  std::vector<std::pair<std::string, std::string>> parts[4];
  std::string labels = "file,age,gender,race\n";
  static const char* const kAges[] = {"0-2", "20-29", "more than 70"};
  static const char* const kGroups[] = {"Black", "East Asian", "White"};
  for (int id = f.first; id <= f.last; ++id) {
    if (!f.keep(id)) continue;
    const std::string name = "train/" + std::to_string(id) + ".jpg";
    labels += name + "," + kAges[id % 3] + "," + (id % 2 ? "Male" : "Female") + "," + kGroups[id % 3] + "\n";
    if (id != f.dropped) parts[id % 4].push_back({name, ppm(96, 96, id)});
    // The second copy goes into the next archive: face 5 is in train-1 and again in train-2.
    if (id == f.twice) parts[(id + 1) % 4].push_back({name, ppm(96, 96, id)});
  }
  fs::create_directories(dir / "faces");
  for (int k = 0; k < 4; ++k)
    writeTarGz(dir / "faces" / ("train-" + std::to_string(k) + ".tar.gz"), parts[k]);
  writeText(dir / "faces/labels.csv", f.labels ? f.labels : labels);
  writeText(dir / "faces/frontal.txt", f.frontal);
  for (const char* name : {"seeding_by_Clements_Engelhardt.jpg", "picosdeeuropa_by_Aitzol_Berasategi.jpg",
                           "life_by_Aitzol_Berasategi.jpg", "sunset_by_Aitzol_Berasategi.jpg"})
    writeText(dir / "photos" / name, ppm(640, 480, 5));
  writeText(dir / "red-eye/train_1.jpg", ppm(224, 224, 9));
  writeText(dir / "eyes/eyes.csv", f.eyes ? f.eyes : "file,left_x,left_y,right_x,right_y\n");
}

// ---- Running a tool ----

struct Outcome {
  // It also stays -1 when the tool could not be started, so neither case passes for an expected 0
  // or 1.
  int exit = -1;  // -1 when a signal ended it
  std::string err;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs tool `name` of the build with `args` in `dir`, its output discarded.
Outcome runTool(const fs::path& dir, const std::string& name, std::vector<std::string> args) {
  // The error text goes beside the output folder and not into it, since a test may check that
  // folder for being empty. dir must exist already, and the child keeps the test's working
  // directory.
  const fs::path program = fs::path(PRAXON_TOOLS_DIR) / name, errPath = dir / "stderr.txt";
  // Pointers into args are taken only after this insertion, which may move the strings.
  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  Outcome out;
  // posix_spawn returns its error instead of setting errno. Without a child there is no pid to
  // wait for: 0 would make waitpid wait for any child of the process group.
  if (started != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return out;
  }
  int status = 0;
  // The child has to end before its error file is read, or the text could be cut short.
  waitpid(pid, &status, 0);
  out.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.err = readAll(errPath);
  return out;
}

struct Case {
  const char* what;
  Folder folder;
  const char* tool;
  std::vector<std::string> args;  // DATA and OUT in them stand for the data folder and an output path
  std::string line;               // what the one line of standard error holds
};

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a path that itself contains the word is not
  // replaced again. from must not be empty, or the loop would not end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter in
// place of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.tool << " (" << c.what << ")"; }

class ToolRefusals : public testing::TestWithParam<Case> {};

// Faces whose number divides by ten are the ones held out for validation: of faces 1 to 70, seven
// are, which leaves the 63 training faces of the first case.
bool multipleOfTen(int id) { return id % 10 == 0; }

TEST_P(ToolRefusals, OneLineExitOneNothingWritten) {
  const Case& c = GetParam();
  // The process number keeps test processes that run side by side apart; cases within one process
  // reuse the folder, hence the removal first.
  const fs::path dir = fs::temp_directory_path() / ("praxon-tool-refusals-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path data = dir / "data", out = dir / "out";
  makeFolder(data, c.folder);
  fs::create_directories(out);
  std::vector<std::string> args;
  for (const std::string& a : c.args)
    args.push_back(replaced(replaced(a, "DATA", data.string()), "OUT", out.string()));
  const Outcome o = runTool(dir, c.tool, args);
  EXPECT_EQ(o.exit, 1) << o.err;
  const std::string line = replaced(replaced(c.line, "DATA", data.string()), "OUT", out.string());
  EXPECT_NE(o.err.find(line), std::string::npos) << o.err << "\nlacks: " << line;
  // The first line break must be the last character. Empty text would pass here, as both sides
  // become npos, but the search above has failed it already.
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "not one line: " << o.err;
  EXPECT_TRUE(fs::is_empty(out)) << c.tool << " wrote into " << out;
  fs::remove_all(dir);
}

const char* const kTrain = "praxon-train-networks";
const char* const kCascades = "praxon-train-cascades";

// A row's folder is built afresh for its run. In the unmatched frontal case face 500 does not
// exist and face 10 is held out, so neither can serve as a training face.
INSTANTIATE_TEST_SUITE_P(
    Folders, ToolRefusals,
    testing::Values(
        // Training that would not happen: fewer faces than a batch, none to measure.
        Case{"few",
             {1, 70},
             kTrain,
             {"--data", "DATA", "--net", "gender", "--work", "OUT", "--epochs", "1"},
             "63 training faces are fewer than one batch of 64: no step would be taken"},
        Case{"no validation",
             {1, 99, [](int id) { return !multipleOfTen(id); }},
             kTrain,
             {"--data", "DATA", "--net", "gender", "--work", "OUT", "--epochs", "1"},
             "no validation faces in DATA/faces/labels.csv"},
        Case{"no validation, check",
             {1, 99, [](int id) { return !multipleOfTen(id); }},
             "praxon-check-networks",
             {"--data", "DATA", "--gender", PRAXON_MODELS "/gender_model.f32", "--age",
              PRAXON_MODELS "/age_model.f32"},
             "no validation faces in DATA/faces/labels.csv"},
        Case{"no validation, sheet",
             {1, 99, [](int id) { return !multipleOfTen(id); }},
             "praxon-measure-estimates",
             {"--data", "DATA", "--sheet", "OUT/sheet.png"},
             "no validation faces in DATA/faces/labels.csv"},
        Case{"no training, preview",
             {10, 90, multipleOfTen},
             kTrain,
             {"--data", "DATA", "--net", "gender", "--preview", "OUT/p.png"},
             "no training faces in DATA/faces/labels.csv"},
        Case{"no labels",
             {.labels = "file,age,gender,race\n"},
             kTrain,
             {"--data", "DATA", "--net", "gender", "--preview", "OUT/p.png"},
             "no labelled faces in DATA/faces/labels.csv"},
        Case{"empty labels",
             {.labels = ""},
             kCascades,
             {"--data", "DATA", "--work", "OUT"},
             "no labelled faces in DATA/faces/labels.csv"},
        // The loader compares the faces stored with those labelled.
        Case{"stored twice",
             {.twice = 5, .dropped = 7},
             kTrain,
             {"--data", "DATA", "--net", "age", "--work", "OUT"},
             "DATA/faces/train-2.tar.gz holds face 5 a second time (train/5.jpg, first in train-1.tar.gz); "
             "face 7 of DATA/faces/labels.csv (line 8) is in none of the archives"},
        Case{"missing",
             {.dropped = 30},
             kCascades,
             {"--data", "DATA", "--work", "OUT"},
             "face 30 of DATA/faces/labels.csv (line 31) is in none of the archives"},
        Case{"labelled twice",
             {.labels = "file,age,gender,race\ntrain/1.jpg,0-2,Male,White\ntrain/1.jpg,0-2,Male,White\n"},
             kCascades,
             {"--data", "DATA", "--work", "OUT"},
             "DATA/faces/labels.csv line 3: face 1 is labelled a second time (first on line 2)"},
        // The cascade trainer without frontal faces.
        Case{"empty frontal",
             {.frontal = ""},
             kCascades,
             {"--data", "DATA", "--work", "OUT"},
             "no frontal training faces in DATA/faces/frontal.txt"},
        Case{"unmatched frontal",
             {.frontal = "train/500.jpg\ntrain/10.jpg\n"},
             kCascades,
             {"--data", "DATA", "--cascade", "coarse", "--preview", "OUT/p.png", "--photos", "DATA/photos"},
             "no frontal training faces in DATA/faces/frontal.txt"},
        // Pictures that cannot be written.
        Case{"preview unwritable",
             {},
             kCascades,
             {"--data", "DATA", "--preview", "OUT/missing/p.png", "--photos", "DATA/photos"},
             "cannot write OUT/missing/p.png"},
        Case{"photos unwritable",
             {},
             "praxon-measure-flash-eyes",
             {"--data", "DATA", "--photos", "OUT/missing/p.png"},
             "cannot write OUT/missing/p.png"},
        // The studio faces' pupils, read number by number.
        Case{"short eyes row",
             {.eyes = "file,left_x,left_y,right_x,right_y\na.jpg,1,2,3\n"},
             "praxon-measure-estimates",
             {"--data", "DATA", "--format", "BGR"},
             "DATA/eyes/eyes.csv line 2: not file,left_x,left_y,right_x,right_y: a.jpg,1,2,3"},
        Case{"nan eyes",
             {.eyes = "file,left_x,left_y,right_x,right_y\na.jpg,1,nan,3,4\n"},
             "praxon-measure-estimates",
             {"--data", "DATA", "--format", "NV21"},
             "DATA/eyes/eyes.csv line 2, left_y: \"nan\" is not a finite number"},
        Case{"no studio faces",
             {},
             "praxon-measure-estimates",
             {"--data", "DATA"},
             "no studio faces in DATA/eyes/eyes.csv"},
        // Options that the chosen network or mode would take and ignore.
        Case{"decoded target, gender",
             {},
             kTrain,
             {"--data", "DATA", "--net", "gender", "--decoded-target", "0.5"},
             "--decoded-target is an option of the age network"},
        Case{"age loss, gender",
             {},
             kTrain,
             {"--data", "DATA", "--age-loss", "1"},
             "--age-loss is an option of the age network"},
        Case{"decoded kind alone",
             {},
             kTrain,
             {"--data", "DATA", "--net", "age", "--decoded-kind", "margin"},
             "--decoded-kind goes with --decoded-target W above 0"},
        Case{"clean takes",
             {},
             kTrain,
             {"--data", "DATA", "--located", "--clean-takes"},
             "--clean-takes is an option of --camera"},
        Case{
            "eyes", {}, kTrain, {"--data", "DATA", "--eyes", "OUT/e.bin"}, "--eyes is an option of --camera"},
        Case{"located and camera",
             {},
             kTrain,
             {"--data", "DATA", "--located", "--camera"},
             "--located and --camera make samples in two ways: give one"},
        Case{"epochs, preview",
             {},
             kTrain,
             {"--data", "DATA", "--preview", "OUT/p.png", "--epochs", "3"},
             "--epochs is an option of a training run, not of a mode"},
        Case{"pool, preview",
             {},
             kCascades,
             {"--data", "DATA", "--preview", "OUT/p.png", "--pool", "9"},
             "--pool is an option of a training run, not of --preview"},
        Case{"trials, sheet",
             {},
             "praxon-measure-estimates",
             {"--data", "DATA", "--sheet", "OUT/s.png", "--trials", "3"},
             "--trials is an option of the measurements, not of --sheet"},
        Case{"fixed, photos",
             {},
             "praxon-measure-flash-eyes",
             {"--data", "DATA", "--photos", "OUT/p.png", "--fixed"},
             "--fixed is an option of the measurement, not of --photos"}),
    [](const testing::TestParamInfo<Case>& info) {
      // GoogleTest accepts only letters, digits and underscores in a name, and no duplicates: "no
      // validation, check" becomes no_validation__check, so the descriptions must stay distinct
      // after this change.
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Exactly one batch of training faces is taken: one step an epoch, a model written; with --camera
// the eyes of the faces measured are located too (face 80, measured, lies beyond every training face).
TEST(ToolData, OneBatchTrains) {
  const fs::path dir = fs::temp_directory_path() / ("praxon-tool-batch-" + std::to_string(getpid()));
  for (const std::vector<std::string>& how : {std::vector<std::string>{}, {"--camera"}}) {
    // A fresh folder for each run, so that the second cannot find the first one's work.
    fs::remove_all(dir);
    // Of faces 1 to 71, seven divide by ten, which leaves exactly 64 for training; those seven and
    // face 80 are measured.
    makeFolder(dir / "data", Folder{1, 80, [](int id) { return id <= 71 || id == 80; }});
    std::vector<std::string> args{"--data",    (dir / "data").string(),
                                  "--net",     "gender",
                                  "--work",    (dir / "work").string(),
                                  "--epochs",  "1",
                                  "--threads", "2"};
    args.insert(args.end(), how.begin(), how.end());
    const Outcome o = runTool(dir, kTrain, args);
    EXPECT_EQ(o.exit, 0) << o.err;
    // file_size throws when the model was not written, which fails the test as well.
    EXPECT_EQ(fs::file_size(dir / "work/gender.model") % 4, 0u);
  }
  fs::remove_all(dir);
}

}  // namespace
