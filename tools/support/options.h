#pragma once
// The command line of a tool, read option by option: `--name value` and `--flag`. Each option is given
// once unless the tool lets it repeat, numbers are whole or finite and inside their range, and
// anything else ends in std::runtime_error with one line that names the option.
//
//   OptionReader r(argc, argv, {"--set"});
//   while (r.next()) {
//     if (r.is("--threads")) o.threads = r.integer(1, 256);
//     else if (r.is("--quiet")) o.quiet = true;
//     else r.unknown();
//   }

#include <cstdint>
#include <string>
#include <vector>

namespace praxon::tools {

class OptionReader {
 public:
  OptionReader(int argc, char** argv, std::vector<std::string> repeatable = {});

  // Moves to the next option; false after the last one.
  bool next();
  bool is(const char* name) const { return name_ == name; }
  const std::string& name() const { return name_; }

  // The value after the option, as typed.
  std::string text();
  // A whole number from `lowest` to `highest`.
  long long integer(long long lowest, long long highest);
  // A finite number from `lowest` to `highest`.
  double number(double lowest, double highest);
  // A random seed: a whole number from 0 to 4294967295.
  uint32_t seed();
  // Whole numbers from `lowest` to `highest` separated by commas, such as "1,2,4".
  std::vector<int> integers(int lowest, int highest);
  // One of `choices`.
  std::string choice(const std::vector<std::string>& choices);

  [[noreturn]] void unknown() const;

  // Whether the option has been given.
  bool given(const std::string& name) const;
  // Throws "NAME WHY" for the first of `names` given, unless the run uses them: an option that the
  // chosen mode or kind of run would take and ignore is refused, not silently kept.
  void unusedUnless(bool used, const std::vector<std::string>& names, const std::string& why) const;

 private:
  std::vector<std::string> args_, repeatable_, seen_;
  size_t at_ = 0;
  std::string name_;
};

// Parses `text` as a whole number from `lowest` to `highest`; `what` names it in the error.
long long parseWhole(const std::string& text, long long lowest, long long highest, const std::string& what);
// Parses `text` as a finite number from `lowest` to `highest`; `what` names it in the error.
double parseFinite(const std::string& text, double lowest, double highest, const std::string& what);

}  // namespace praxon::tools
