/*
 * Checks the command-line reader and the run key of the tools, largely through the exact text of
 * their errors. parse drives an OptionReader as a small tool would, while failure and mismatch
 * turn a thrown std::runtime_error into a string, with an empty string for success. The
 * expectations therefore pin the wording: a message changed in the tools has to be changed here as
 * well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/support/options.h"
#include "tools/support/run_key.h"

namespace praxon::tools {
namespace {

// The options of a small tool: a whole number, a number, a seed, a list, a choice, a flag, and a
// repeatable text.
struct Parsed {
  // Both -1 defaults lie outside what the options accept, so they show that an option was not
  // given.
  long long count = -1;
  double share = -1;
  uint32_t seed = 0;
  std::vector<int> scales;
  std::string kind, sets;
  bool quiet = false;
};

// Takes the words by value because argv points into them. The program name goes in first:
// inserting it after the pointers were taken could move the strings.
Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tool");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // The names in the last argument may be given more than once; repeating --count or --quiet is an
  // error, as the cases below show.
  OptionReader r(int(argv.size()), argv.data(), {"--set"});
  Parsed p;
  while (r.next()) {
    if (r.is("--count"))
      p.count = r.integer(1, 256);
    else if (r.is("--share"))
      p.share = r.number(0, 1);
    else if (r.is("--seed"))
      p.seed = r.seed();
    else if (r.is("--scales"))
      p.scales = r.integers(1, 16);
    else if (r.is("--kind"))
      p.kind = r.choice({"open", "closed"});
    else if (r.is("--quiet"))
      p.quiet = true;
    else if (r.is("--set"))
      p.sets += r.text() + ";";
    else
      r.unknown();
  }
  return p;
}

std::string failure(const std::vector<std::string>& words) {
  try {
    parse(words);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Reached when the words were accepted, so a case that should be refused then fails its
  // comparison.
  return "";
}

TEST(ToolOptions, ReadsValuesAtTheEdgesOfTheirRanges) {
  const Parsed p = parse({"--count", "256", "--share", "0", "--seed", "4294967295", "--scales", "1,16,2",
                          "--kind", "closed", "--quiet", "--set", "a=1", "--set", "b=2"});
  EXPECT_EQ(p.count, 256);
  EXPECT_EQ(p.share, 0.0);
  EXPECT_EQ(p.seed, 4294967295u);
  EXPECT_EQ(p.scales, (std::vector<int>{1, 16, 2}));
  EXPECT_EQ(p.kind, "closed");
  EXPECT_TRUE(p.quiet);
  EXPECT_EQ(p.sets, "a=1;b=2;");
  EXPECT_EQ(parse({}).count, -1);
}

TEST(ToolOptions, RefusesWhatIsOutOfRangeMalformedOrRepeated) {
  // 4294967296 is one above the largest uint32_t and is reported as out of range. The 20-digit
  // count does not fit 64 bits and is reported as no whole number instead.
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--count", "0"}, "--count takes 1 to 256, not 0"},
      {{"--count", "257"}, "--count takes 1 to 256, not 257"},
      {{"--count", "3x"}, "--count: \"3x\" is not a whole number"},
      {{"--count", ""}, "--count: \"\" is not a whole number"},
      {{"--count", "99999999999999999999"}, "--count: \"99999999999999999999\" is not a whole number"},
      {{"--count"}, "--count needs a value"},
      {{"--count", "2", "--count", "2"}, "--count is given twice"},
      {{"--quiet", "--quiet"}, "--quiet is given twice"},
      {{"--share", "nan"}, "--share: \"nan\" is not a finite number"},
      {{"--share", "inf"}, "--share: \"inf\" is not a finite number"},
      {{"--share", "1.5"}, "--share takes 0 to 1, not 1.5"},
      {{"--seed", "-1"}, "--seed takes 0 to 4294967295, not -1"},
      {{"--seed", "4294967296"}, "--seed takes 0 to 4294967295, not 4294967296"},
      {{"--scales", "1,0"}, "--scales takes 1 to 16, not 0"},
      {{"--scales", "1,,2"}, "--scales: \"\" is not a whole number"},
      {{"--scales", "2,"}, "--scales: \"\" is not a whole number"},
      {{"--kind", "coarse"}, "--kind is open or closed, not \"coarse\""},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"stray"}, "unexpected argument \"stray\"; options are --name [value]"},
      {{"-c", "3"}, "unexpected argument \"-c\"; options are --name [value]"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.words), c.message) << c.words[0];
}

std::string mismatch(const RunKey& now, const std::string& stored) {
  try {
    now.check(stored, "w/net.checkpoint", "--fresh starts afresh");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(RunKeys, AcceptTheirOwnAndNameTheFirstEntryThatDiffers) {
  RunKey made;
  made.add("--seed", 1.0);
  made.add("--rate", 0.01f);
  made.add("the faces' files", std::string("00ff"));
  EXPECT_EQ(made.text(), "--seed\t1\n--rate\t0.01\nthe faces' files\t00ff\n");
  EXPECT_EQ(mismatch(made, made.text()), "");

  // Seed and rate both differ here, yet only the seed is named, since it was recorded first.
  RunKey other;
  other.add("--seed", 2.0);
  other.add("--rate", 0.5f);
  EXPECT_EQ(mismatch(other, made.text()),
            "w/net.checkpoint was made with --seed 1, not 2 (--fresh starts afresh)");
  RunKey rate;
  rate.add("--seed", 1.0);
  // The next float after 0.01f: the message must print enough digits to tell the two apart.
  rate.add("--rate", std::nextafter(0.01f, 1.0f));
  EXPECT_EQ(mismatch(rate, made.text()).find("w/net.checkpoint was made with --rate 0.01, not 0.010000001"),
            0u);
  // Everything stored still matches; only the added entry is absent from the stored text.
  RunKey more = made;
  more.add("--widen", 2.0);
  EXPECT_EQ(mismatch(more, made.text()), "w/net.checkpoint does not record --widen (--fresh starts afresh)");
}

TEST(RunKeys, FingerprintsFollowTheBytes) {
  // 64-bit FNV-1a: the offset basis for no bytes, and the published value of "a".
  EXPECT_EQ(hexText(fingerprint("", 0)), "cbf29ce484222325");
  EXPECT_EQ(hexText(fingerprint("a", 1)), "af63dc4c8601ec8c");
  // The same bytes in another order must give another fingerprint.
  EXPECT_NE(fingerprint("ab", 2), fingerprint("ba", 2));
}

}  // namespace
}  // namespace praxon::tools
