#include "tools/support/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace praxon::tools {

OptionReader::OptionReader(int argc, char** argv, std::vector<std::string> repeatable)
    : args_(argv + std::min(argc, 1), argv + std::max(argc, 1)), repeatable_(std::move(repeatable)) {}

bool OptionReader::next() {
  if (at_ >= args_.size()) return false;
  name_ = args_[at_++];
  if (name_.size() < 3 || name_.compare(0, 2, "--") != 0)
    throw std::runtime_error("unexpected argument \"" + name_ + "\"; options are --name [value]");
  const bool repeats = std::find(repeatable_.begin(), repeatable_.end(), name_) != repeatable_.end();
  if (!repeats && std::find(seen_.begin(), seen_.end(), name_) != seen_.end())
    throw std::runtime_error(name_ + " is given twice");
  seen_.push_back(name_);
  return true;
}

std::string OptionReader::text() {
  if (at_ >= args_.size()) throw std::runtime_error(name_ + " needs a value");
  return args_[at_++];
}

long long parseWhole(const std::string& text, long long lowest, long long highest, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw std::runtime_error(what + ": \"" + text + "\" is not a whole number");
  if (v < lowest || v > highest)
    throw std::runtime_error(what + " takes " + std::to_string(lowest) + " to " + std::to_string(highest) +
                             ", not " + text);
  return v;
}

double parseFinite(const std::string& text, double lowest, double highest, const std::string& what) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    throw std::runtime_error(what + ": \"" + text + "\" is not a finite number");
  if (v < lowest || v > highest) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", lowest, highest);
    throw std::runtime_error(what + " takes " + range + ", not " + text);
  }
  return v;
}

long long OptionReader::integer(long long lowest, long long highest) {
  return parseWhole(text(), lowest, highest, name_);
}

double OptionReader::number(double lowest, double highest) {
  return parseFinite(text(), lowest, highest, name_);
}

uint32_t OptionReader::seed() { return uint32_t(parseWhole(text(), 0, UINT32_MAX, name_)); }

std::vector<int> OptionReader::integers(int lowest, int highest) {
  const std::string t = text();
  std::vector<int> values;
  for (size_t start = 0;;) {
    const size_t comma = std::min(t.find(',', start), t.size());
    values.push_back(int(parseWhole(t.substr(start, comma - start), lowest, highest, name_)));
    if (comma == t.size()) return values;
    start = comma + 1;
  }
}

std::string OptionReader::choice(const std::vector<std::string>& choices) {
  std::string t = text();
  if (std::find(choices.begin(), choices.end(), t) != choices.end()) return t;
  std::string list;
  for (size_t i = 0; i < choices.size(); ++i)
    list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  throw std::runtime_error(name_ + " is " + list + ", not \"" + t + "\"");
}

bool OptionReader::given(const std::string& name) const {
  return std::find(seen_.begin(), seen_.end(), name) != seen_.end();
}

void OptionReader::unusedUnless(bool used, const std::vector<std::string>& names,
                                const std::string& why) const {
  if (used) return;
  for (const std::string& n : names) {
    if (given(n)) throw std::runtime_error(n + " " + why);
  }
}

void OptionReader::unknown() const { throw std::runtime_error("unknown option " + name_); }

}  // namespace praxon::tools
