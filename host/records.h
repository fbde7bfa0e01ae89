#pragma once
// Printing the debug records that the classes hand back for a picture's metadata.

#include <praxon/host_types.h>
#include <utils/Vector.h>

namespace praxon::host {

// One line per record, "key = value", each value in its record's own format.
void printRecords(const android::Vector<VqStatsData::VqGenericDataPair_t>& records);

}  // namespace praxon::host
