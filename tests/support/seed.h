#pragma once
// Seeds for randomised tests: fixed by default, so that a failure repeats; PRAXON_TEST_SEED chooses
// another, and PRAXON_TEST_COUNT scales the number of rounds of the sweeps.

#include <cstdint>

namespace praxon::test {

uint32_t testSeed();
// `base` rounds, times PRAXON_TEST_COUNT when it is set.
int testRounds(int base);

}  // namespace praxon::test
