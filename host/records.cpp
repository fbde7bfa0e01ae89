/*
 * Prints records to the standard output in the vector's order; each record's type selects both the
 * member of its value that is read and the format.
 */
#include "records.h"

#include <cstdio>

namespace praxon::host {

void printRecords(const android::Vector<VqStatsData::VqGenericDataPair_t>& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    const VqStatsData::VqGenericDataPair_t& r = records[i];
    std::printf("%s = ", r.key ? r.key : "?");
    switch (r.type) {
      case VqStatsData::kVqFloat:
        std::printf("%.3f", static_cast<double>(r.value.f));
        break;
      case VqStatsData::kVqHex:
        // Hexadecimal without a 0x prefix; the cast makes a negative value print as its two's
        // complement.
        std::printf("%x", static_cast<unsigned>(r.value.i));
        break;
      case VqStatsData::kVqText:
        std::printf("%s", r.value.s ? r.value.s : "");
        break;
      // A record of any other type is read as a decimal integer.
      default:
        std::printf("%d", r.value.i);
        break;
    }
    std::printf("\n");
  }
}

}  // namespace praxon::host
