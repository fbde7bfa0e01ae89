/*
 * Reads the seed and the round multiplier from the environment at each call; an empty variable
 * counts as unset, a multiplier below 1 as 1.
 */
#include "support/seed.h"

#include <cstdlib>

namespace praxon::test {

uint32_t testSeed() {
  const char* s = std::getenv("PRAXON_TEST_SEED");
  return (s && *s) ? static_cast<uint32_t>(std::strtoul(s, nullptr, 0)) : 20261229u;
}

int testRounds(int base) {
  const char* s = std::getenv("PRAXON_TEST_COUNT");
  const long k = (s && *s) ? std::strtol(s, nullptr, 0) : 1;
  return static_cast<int>(base * (k > 0 ? k : 1));
}

}  // namespace praxon::test
