#pragma once
// Printing the debug records that the classes hand back for a picture's metadata.

#include <praxon/host_types.h>
#include <utils/Vector.h>

namespace praxon::host {

// One line per record, "key = value", each value in its record's own format.
void printRecords(const android::Vector<VqStatsData::VqGenericDataPair_t>& records);

// The records of a class that hands them out through genExifPairs, printed.
template <class Algorithm>
void printRecordsOf(Algorithm& algorithm) {
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  algorithm.genExifPairs(records);
  printRecords(records);
}

}  // namespace praxon::host
