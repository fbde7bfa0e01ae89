/*
 * Turns a subcommand's arguments into positional words and a map of named option texts, then
 * converts those texts on request. The constructor checks only names and form; a value is parsed
 * when a command asks for it, so a malformed number goes unnoticed until then. The numeric getters
 * build on text() and parseInteger, and rect() on integers(). Every refusal is thrown as a
 * UsageError, so a getter that returns has a value within its limits, apart from a fallback, which
 * is returned unchecked.
 */
#include "cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace praxon::host {

namespace {

bool among(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Parsing starts at argv[0], so the caller passes the arguments without the program's or the
// subcommand's name.
Args::Args(int argc, char** argv, const std::vector<std::string>& flags,
           const std::vector<std::string>& options) {
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" and anything like "-5" are positional, so no option name can start with a digit
    // after a single dash. The cast matters because isdigit is undefined for negative char values.
    if (optionsEnded || a.size() < 2 || a[0] != '-' || std::isdigit(static_cast<unsigned char>(a[1]))) {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // In "--size=640x480" the name starts at 2 and the equals sign is at 6, which gives "size".
    // Without an equals sign the name runs to the end.
    const size_t start = a[1] == '-' ? 2 : 1, equals = a.find('=', start);
    const std::string name =
        a.substr(start, equals == std::string::npos ? std::string::npos : equals - start);
    const std::string shown = a.substr(0, equals);
    if (!among(flags, name) && !among(options, name))
      throw UsageError("unknown option " + shown +
                       (name == "raw" ? "; a raw frame's size is --size WxH" : ""));
    // The map is keyed by the bare name, so -o and --o together count as given twice.
    if (options_.count(name)) throw UsageError("option " + shown + " is given twice");
    if (among(flags, name)) {
      if (equals != std::string::npos) throw UsageError("option " + shown + " takes no value");
      options_[name] = "";
    } else if (equals != std::string::npos) {
      options_[name] = a.substr(equals + 1);
    } else {
      if (i + 1 >= argc) throw UsageError("option " + shown + " needs a value");
      // The next argument is taken as it is, even with a leading dash, so an option can have a
      // negative value. Advancing i keeps it from being parsed again.
      options_[name] = argv[++i];
    }
  }
}

void Args::expectPositional(size_t least, size_t most, const std::string& what) const {
  const size_t n = positional_.size();
  if (n >= least && n <= most) return;
  if (n < least) throw UsageError("needs " + what);
  std::string given;
  for (const std::string& p : positional_) given += (given.empty() ? "" : " ") + p;
  throw UsageError("takes " + (most == 1 ? std::string("one ") : "at most " + std::to_string(most) + " ") +
                   what + ", not " + std::to_string(n) + ": " + given);
}

void Args::require(const std::string& name, const std::string& form) const {
  if (!has(name)) throw UsageError("needs " + form);
}

std::string Args::text(const std::string& name, const std::string& fallback) const {
  const auto it = options_.find(name);
  return it == options_.end() ? fallback : it->second;
}

int parseInteger(const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12a" fails on *end. Empty text needs
  // its own test, as there *end is already the terminator. ERANGE covers platforms whose long is
  // no wider than int.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    throw UsageError(what + ": \"" + text + "\" is not a whole number");
  return static_cast<int>(v);
}

std::string statusText(int status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(status));
  return text;
}

int Args::integer(const std::string& name, int fallback, int lowest, int highest) const {
  if (!has(name)) return fallback;
  const int v = parseInteger(text(name), "--" + name);
  if (v < lowest || v > highest)
    throw UsageError("--" + name + " takes " + std::to_string(lowest) + " to " + std::to_string(highest) +
                     ", not " + text(name));
  return v;
}

double Args::number(const std::string& name, double fallback, double lowest, double highest) const {
  if (!has(name)) return fallback;
  const std::string t = text(name);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod also accepts "nan" and "inf", and turns 1e999 into infinity. A NaN would slip through
  // the range test below, since both comparisons are false for it.
  if (t.empty() || *end != '\0' || !std::isfinite(v))
    throw UsageError("--" + name + ": \"" + t + "\" is not a finite number");
  if (v < lowest || v > highest) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", lowest, highest);
    throw UsageError("--" + name + " takes " + range + ", not " + t);
  }
  return v;
}

std::vector<int> Args::integers(const std::string& name, size_t count) const {
  const std::string t = text(name);
  std::vector<int> values;
  size_t start = 0;
  // The <= lets a trailing comma produce one last empty piece, which parseInteger refuses: "1,2,"
  // fails instead of passing as two numbers. An absent option fails the same way.
  while (start <= t.size()) {
    const size_t comma = std::min(t.find(',', start), t.size());
    values.push_back(parseInteger(t.substr(start, comma - start), "--" + name));
    start = comma + 1;
  }
  if (values.size() != count)
    throw UsageError("--" + name + " takes " + std::to_string(count) + " numbers separated by commas");
  return values;
}

std::pair<int, int> Args::size(const std::string& name) const {
  const std::string t = text(name);
  // The split is at the first x, so "640x480x2" leaves "480x2" for the height, which parseInteger
  // refuses.
  const size_t x = t.find('x');
  if (x == std::string::npos) throw UsageError("--" + name + " takes WIDTHxHEIGHT, not \"" + t + "\"");
  const int w = parseInteger(t.substr(0, x), "--" + name);
  const int h = parseInteger(t.substr(x + 1), "--" + name);
  if (w < 2 || h < 2 || w > 65534 || h > 65534)
    throw UsageError("--" + name + " " + t + ": width and height must be 2 to 65534");
  if (w % 2 || h % 2)
    throw UsageError("--" + name + " " + t +
                     ": width and height must be even (4:2:0 frames pair rows and columns)");
  return {w, h};
}

// Left and top may be negative or beyond the picture here; the caller, who knows the picture's
// size, has to check that.
Rect Args::rect(const std::string& name) const {
  const std::vector<int> v = integers(name, 4);
  if (v[2] < 1 || v[3] < 1)
    throw UsageError("--" + name + " LEFT,TOP,WIDTH,HEIGHT needs a width and height of at least 1");
  return {v[0], v[1], v[2], v[3]};
}

std::string sizeText(long long width, long long height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// A null list counts as empty, and empty names are dropped: "a,,b" gives two. The terminator
// shares the comma's branch so that the last name is stored before the loop ends.
std::vector<std::string> splitNames(const char* names) {
  std::vector<std::string> out;
  std::string current;
  for (const char* p = names ? names : "";; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!current.empty()) out.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return out;
}

}  // namespace praxon::host
