#pragma once
// The reciprocal and reciprocal square-root estimates of ARM's Advanced SIMD unit (VRECPE, VRSQRTE on
// single precision), computed bit for bit in software so that every processor gives the same values:
// 8-bit estimates from the unit's tables, denormal inputs counting as zero of their sign, NaN results
// being the default NaN.

#include <cstdint>

namespace praxon::agegender {

uint32_t reciprocalEstimateBits(uint32_t operand);
uint32_t reciprocalSqrtEstimateBits(uint32_t operand);
float reciprocalEstimate(float x);
float reciprocalSqrtEstimate(float x);
// A denormal becomes a zero of its sign, as the vector unit treats its operands and results.
float flushDenormal(float x);

}  // namespace praxon::agegender
