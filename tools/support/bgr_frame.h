#pragma once
// A picture held by the tools: B, G, R bytes in rows without padding.

#include <cstdint>
#include <vector>

namespace praxon::tools {

struct BgrFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;  // rows of width x 3 bytes, no padding
};

}  // namespace praxon::tools
