// praxon: runs the library's algorithms on pictures, in the place of a camera stack.
//
//   praxon <command> [arguments]    praxon <command> --help    praxon --help

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>

#include "commands.h"

namespace {

using praxon::host::Command;

// Declared ahead of the table because each needs the other: the table stores this function's
// address, and its body searches the table through commandNamed.
int help(const praxon::host::Args&);

// The two strings before each function are comma-separated names that main splits: first the
// flags, which stand alone, then the options, which take a value. The usage text is only printed,
// so an option added there must also be added to one of these lists.
constexpr Command kCommands[] = {
    {"help", "show the commands", "[COMMAND]\n  lists the commands, or tells more of one", "", "", help},
    {"denoise", "single-frame spatial noise reduction",
     "IN -o OUT [--pass1 Y,C,S] [--pass2 Y,C,S] [--pass3 Y,C,S] [--size WxH] [--records]\n"
     "  passes of luma level Y (0-4), chroma level C (0-3) and spike removal S (0/1); pass 1 is 2,2,1\n"
     "  IN and OUT are PNG, JPEG or raw .nv21 (of --size); OUT is replaced only once it is written whole",
     "records", "o,pass1,pass2,pass3,size", praxon::host::runDenoise},
    {"flash-eyes", "repaint flash-red and white pupils of one face",
     "IN -o OUT --face LEFT,TOP,WIDTH,HEIGHT --eyes X1,Y1,X2,Y2 [--white] [--size WxH] [--records]\n"
     "  the eye points lie in the picture, within half the face's size of its box, both measured on the\n"
     "  picture as shown (a JPEG turned as its EXIF orientation says);\n"
     "  --white also repaints white pupils; the other parameters are a host's starting point",
     "white,records", "o,face,eyes,size", praxon::host::runFlashEyes},
    {"burst", "multi-frame noise reduction of a burst of one scene",
     "FRAME... -o OUT [--size WxH] [--luma 0-7] [--chroma 0-7] [--ghost 0-7] [--sharpness 0-10000]\n"
     "  [--no-auto-scaling] [--threads 1-17] [--records]\n"
     "  1 to 10 pictures (PNG, JPEG, or .nv21 of --size) of one size, at least 28 pixels wide and 26 high,\n"
     "  at least 480x288 or as many pixels (a quarter-size copy of 8,640), and with a work buffer\n"
     "  within 2 GiB;\n"
     "  levels 2, 2, 3, sharpness 1200, 4 threads; prints which frames were merged and why others were not",
     "no-auto-scaling,records", "o,size,ghost,luma,chroma,sharpness,threads", praxon::host::runBurst},
    {"shake", "a shaken, noisy burst from one photograph (for the demo)",
     "PICTURE -o DIR [--frames 1-10] [--size WxH] [--noise 0-255] [--shift 0-1000] [--roll 0-45] [--seed N]\n"
     "  defaults: 6 frames of 1920x1080, noise of sigma 8, shifts to 8 pixels, rolls to 0.3 degrees, seed 1",
     "", "o,frames,size,noise,shift,roll,seed", praxon::host::runShake},
    {"compare", "the gain of a burst's result over its frames (for the demo)",
     "RESULT --dir DIR --size WxH [--frames 1-10] [-o PICTURE] [--side 2-65534 | --crop "
     "LEFT,TOP,WIDTH,HEIGHT]\n"
     "  PICTURE: the noisy base frame beside the result, pixel for pixel, in the middle square of --side\n"
     "  (480 by default, at most the frames' shorter side) or in --crop; 6 frames by default",
     "", "o,dir,frames,size,side,crop", praxon::host::runCompare},
    {"age-gender", "age and gender of a face",
     "IN --face LEFT,TOP,WIDTH,HEIGHT [--orientation 1-12] [--size WxH]\n"
     "  prints female, male or unknown and the age in years; the face is measured on the picture as\n"
     "  shown (a JPEG turned as its EXIF orientation says)\n"
     "  --orientation: how the face is turned in the picture, counterclockwise: 1 upright (the default),\n"
     "  2 by 90 degrees (its top to the left), 3 by 270 (its top to the right), 4 by 180 (upside down),\n"
     "  5 by 30, 6 by 60, 7 by 120, 8 by 150, 9 by 210, 10 by 240, 11 by 300, 12 by 330",
     "", "face,orientation,size", praxon::host::runAgeGender},
};

void printHelp() {
  std::printf("usage: praxon <command> [arguments]\n\ncommands:\n");
  // Names are padded to 12 columns; the longest now has 10 characters, and one of more than 12
  // would push its summary out of line.
  for (const Command& c : kCommands) std::printf("  %-12s %s\n", c.name, c.summary);
  std::printf(
      "\nPictures are read as they are shown: a JPEG is turned or mirrored as its EXIF orientation says.\n"
      "`praxon <command> --help` tells more.\n");
}

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid for the whole run; it is null for an unknown name, which both callers test before using
// it.
const Command* commandNamed(const char* name) {
  for (const Command& c : kCommands)
    if (!std::strcmp(name, c.name)) return &c;
  return nullptr;
}

void printUsage(const Command& c) { std::printf("usage: praxon %s %s\n", c.name, c.usage); }

// Runs as a table entry like the other commands, so `praxon help burst` arrives here with "burst"
// as its one positional argument. An unknown name leaves by exception, and main turns that into
// the message and exit code.
int help(const praxon::host::Args& args) {
  args.expectPositional(0, 1, "COMMAND");
  if (args.positional().empty()) {
    printHelp();
    return 0;
  }
  const Command* c = commandNamed(args.positional()[0].c_str());
  if (!c) throw praxon::host::UsageError("no command \"" + args.positional()[0] + "\"; try praxon --help");
  printUsage(*c);
  return 0;
}

// What a run ends with: the command's own code, or a failure when what it printed could not all be
// written (a full disk, a closed pipe's peer gone).
int finish(const char* who, int code) {
  // Cleared so that a value left by some earlier call is not reported as the reason. When only the
  // stream's error flag tells of a past failed write, errno can stay 0, and the message then goes
  // without a reason.
  errno = 0;
  bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  int error = errno;
  // The close comes first in the condition so that it happens even after a failed flush, whose
  // error is then kept. Nothing may print to the standard output after this.
  if (std::fclose(stdout) != 0 && written) {
    written = false;
    error = errno;
  }
  // A command's own failure code takes precedence: with code 2 and a full disk the result is 2,
  // and the lost output goes unmentioned.
  if (written || code != 0) return code;
  std::fprintf(stderr, "%s: cannot write the standard output%s%s\n", who, error ? ": " : "",
               error ? std::strerror(error) : "");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A file that outgrows the user's limit (ulimit -f) fails its write, with a message, and its
  // temporary is removed, instead of the program being ended by SIGXFSZ.
  signal(SIGXFSZ, SIG_IGN);
  // The count is tested first, since argv[1] is null when no argument was given. That case prints
  // the same help but ends with 2, while help that was asked for ends with 0.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    printHelp();
    return finish("praxon", argc < 2 ? 2 : 0);
  }
  const Command* c = commandNamed(argv[1]);
  if (!c) {
    std::fprintf(stderr, "praxon: unknown command \"%s\"; try praxon --help\n", argv[1]);
    return 2;
  }
  const std::string who = std::string("praxon ") + c->name;
  // Looks for a help request before the arguments are parsed, so that `praxon burst --help` works
  // without the frames and the output name. The search ends at "--"; a -h behind it is left to the
  // command.
  for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      printUsage(*c);
      return finish(who.c_str(), 0);
    }
  }
  int code = 1;
  try {
    // Skips the program's and the command's names: for `praxon burst a.png -o b.png` argc is 5 and
    // Args gets the last 3 words. Args is built inside the try, so an exception from parsing is
    // reported just like one from the command.
    code = c->run(praxon::host::Args(argc - 2, argv + 2, praxon::host::splitNames(c->flags),
                                     praxon::host::splitNames(c->options)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
    code = 1;
  }
  // Reached after an exception too, so that what the command printed before it failed is still
  // flushed.
  return finish(who.c_str(), code);
}
