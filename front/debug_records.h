/*
 * Builds one record per call and inserts it at the end of the vector, so records keep the order of
 * the calls. The type tag and the printf format must match the value member that is filled.
 */
#pragma once
// Appending debug records to the host's vector. Keys, formats and texts are static texts.

#include <praxon/host_types.h>
#include <utils/Vector.h>

namespace praxon {

using DebugRecords = android::Vector<VqStatsData::VqGenericDataPair_t>;

inline void appendInt(DebugRecords& records, const char* key, int32_t value) {
  VqStatsData::VqGenericDataPair_t r{key, "%d", VqStatsData::kVqInt, {}};
  r.value.i = value;
  records.insertAt(r, records.size(), 1);
}

inline void appendFloat(DebugRecords& records, const char* key, float value) {
  // The three decimals apply only when the record is printed.
  VqStatsData::VqGenericDataPair_t r{key, "%.3f", VqStatsData::kVqFloat, {}};
  r.value.f = value;
  records.insertAt(r, records.size(), 1);
}

inline void appendText(DebugRecords& records, const char* key, const char* text) {
  VqStatsData::VqGenericDataPair_t r{key, "%s", VqStatsData::kVqText, {}};
  r.value.s = text;
  records.insertAt(r, records.size(), 1);
}

}  // namespace praxon
