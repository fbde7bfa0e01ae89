#pragma once
// Command-line parsing and the shape of a subcommand.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace praxon::host {

// A failure that ends the program with one line on standard error and a non-zero exit.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A rectangle of a picture; right() and bottom() are exclusive, computed wide.
struct Rect {
  int left, top, width, height;
  long long right() const { return static_cast<long long>(left) + width; }
  long long bottom() const { return static_cast<long long>(top) + height; }
};

// Positional arguments and options: `--name value` or `--name=value` for the names in `options`,
// `--flag` alone (an empty value) for those in `flags`; one dash does as well as two. Any other name
// is refused, and so is an option given twice. A lone `--` ends the options: what follows is
// positional, also when it starts with a dash.
class Args {
 public:
  Args(int argc, char** argv, const std::vector<std::string>& flags, const std::vector<std::string>& options);

  const std::vector<std::string>& positional() const { return positional_; }
  bool has(const std::string& name) const { return options_.count(name) != 0; }
  std::string text(const std::string& name, const std::string& fallback = "") const;
  // A whole number from `lowest` to `highest`; the fallback when the option is absent.
  int integer(const std::string& name, int fallback, int lowest, int highest) const;
  // A finite number from `lowest` to `highest`; the fallback when the option is absent.
  double number(const std::string& name, double fallback, double lowest, double highest) const;
  // A list of exactly `count` integers separated by commas, such as "10,20,30,40".
  std::vector<int> integers(const std::string& name, size_t count) const;
  // "WxH" of a frame: both even and from 2 to 65534.
  std::pair<int, int> size(const std::string& name) const;
  // "LEFT,TOP,WIDTH,HEIGHT", width and height at least 1.
  Rect rect(const std::string& name) const;
  // Fails unless there are `least` to `most` positional arguments, which the usage calls `what`.
  void expectPositional(size_t least, size_t most, const std::string& what) const;
  // Fails unless the option is given; `form` is how the usage writes it, such as "-o OUT".
  void require(const std::string& name, const std::string& form) const;

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> options_;
};

int parseInteger(const std::string& text, const std::string& what);
std::string sizeText(long long width, long long height);  // "WxH"

// A status code as the library's headers write it, "0x80000001".
std::string statusText(int status);

struct Command {
  const char* name;
  const char* summary;
  const char* usage;    // printed by `praxon <name> --help`
  const char* flags;    // options that take no value, separated by commas
  const char* options;  // options that take a value, separated by commas
  int (*run)(const Args& args);
};

// "a,b" -> {"a", "b"}
std::vector<std::string> splitNames(const char* names);

}  // namespace praxon::host
