#pragma once
// Frames and argument blocks for the filter tests, with tables made from their definitions.

#include <cstdint>
#include <random>
#include <vector>

#include "denoiser/engine/chroma_filters.h"
#include "denoiser/engine/luma_filters.h"
#include "reference_model.h"

namespace praxon::test {

// A frame of one of the three 4:2:0 formats in one packed buffer, over no heap.
class TestFrame {
 public:
  TestFrame(int width, int height, int format);
  qrv_nr_Image* image() { return &image_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  void randomise(std::mt19937& rng, int spread);
  // Luma, U and V as separate grids (width/2 x height/2 chroma) and back.
  ChromaFrame toModel() const;
  LumaPlane luma() const;
  bool sameAs(const ChromaFrame& m) const;
  int width() const { return image_.width; }
  int height() const { return image_.height; }

 private:
  std::vector<uint8_t> bytes_;
  qrv_nr_Image image_{};
};

struct Tables {
  std::vector<int32_t> weight, reciprocal;
  explicit Tables(int threshold = 8, int shift = 1);
};

qrv_nr_DeNoiseYPackedArgs lumaArgs(TestFrame& f, const Tables& t, int threshold, int shift,
                                   qrv_nr_Rect margin);
qrv_nr_DeNoiseYccArgs chromaArgs(TestFrame& f, const Tables& t, int threshold,
                                 const qrv_nr_ChromaSample* table, qrv_nr_Rect margin);
std::vector<Sample> asSamples(const qrv_nr_ChromaSample* t);

}  // namespace praxon::test
