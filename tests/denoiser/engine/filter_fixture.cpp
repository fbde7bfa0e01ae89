/*
 * Keeps a 4:2:0 frame in one packed vector so that the kernels and the reference model can start
 * from the same pixels. The kernels work in place through the image's plane pointers, while
 * toModel and luma copy the planes out; a test therefore takes the model's copy first, runs the
 * kernel, then compares with sameAs. The argument blocks only point at the frame and at the
 * Tables, so both must outlive them.
 */
#include "filter_fixture.h"

#include <algorithm>

namespace praxon::test {

TestFrame::TestFrame(int width, int height, int format)
    : bytes_(qrv_nr_Image_getSize(width, height, format, 0)) {
  // The planes point into bytes_, so the vector must keep its size and storage from here on.
  qrv_nr_construct_Image(&image_, nullptr);
  uint8_t* y = bytes_.data();
  uint8_t* c = y + static_cast<size_t>(width) * height;
  if (format == 25) {
    uint8_t* planes[3] = {y, c, c + qrv_nr_Image_getSize(width, height, format, 5)};
    qrv_nr_Image_init(&image_, width, height, planes, format);
  } else {
    uint8_t* planes[2] = {y, c};
    qrv_nr_Image_init(&image_, width, height, planes, format);
  }
}

void TestFrame::randomise(std::mt19937& rng, int spread) {
  // A smooth ramp with noise, so that some neighbours fall inside the thresholds and some do not.
  const int w = image_.width;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // With w = 102, byte 205 is row 2, column 1: 60 + 0 + 2 = 62. Wide rows climb past 255 and are
    // clamped.
    const int base = 60 + static_cast<int>((i % w) / 3 + (i / w) % 97);
    bytes_[i] =
        static_cast<uint8_t>(std::clamp(base + static_cast<int>(rng() % (2 * spread + 1)) - spread, 0, 255));
  }
}

ChromaFrame TestFrame::toModel() const {
  ChromaFrame m{image_.width, image_.height, {}, {}, {}};
  m.y.assign(image_.plane0, image_.plane0 + static_cast<size_t>(m.width) * m.height);
  m.u.resize(static_cast<size_t>(m.cw()) * m.ch());
  m.v.resize(m.u.size());
  for (int cy = 0; cy < m.ch(); ++cy) {
    for (int cx = 0; cx < m.cw(); ++cx) {
      const size_t i = static_cast<size_t>(cy) * m.cw() + cx;
      if (image_.format == 25) {
        m.u[i] = image_.plane1[cy * (m.width / 2) + cx];
        m.v[i] = image_.plane2[cy * (m.width / 2) + cx];
      } else {
        // The first byte of a pair goes to u in either semiplanar format, so u and v stand for
        // byte positions, not colours.
        m.u[i] = image_.plane1[cy * m.width + 2 * cx];
        m.v[i] = image_.plane1[cy * m.width + 2 * cx + 1];
      }
    }
  }
  return m;
}

LumaPlane TestFrame::luma() const {
  return {
      image_.width, image_.height,
      std::vector<uint8_t>(image_.plane0, image_.plane0 + static_cast<size_t>(image_.width) * image_.height)};
}

bool TestFrame::sameAs(const ChromaFrame& m) const {
  const ChromaFrame mine = toModel();
  return mine.y == m.y && mine.u == m.u && mine.v == m.v;
}

Tables::Tables(int threshold, int shift) : weight(256), reciprocal(256) {
  // For 8 and 1, differences 0 to 2 weigh 3, 3 and 4 weigh 2, 5 and 6 weigh 1, and 7 or more weigh
  // 0.
  for (int d = 0; d < 256; ++d) weight[d] = std::clamp((threshold - d) >> shift, 0, 3);
  // Truncated: 5 gives 6553. Entry 0 repeats entry 1, which avoids dividing by zero.
  for (int i = 0; i < 256; ++i) reciprocal[i] = 32768 / std::max(i, 1);
}

qrv_nr_DeNoiseYPackedArgs lumaArgs(TestFrame& f, const Tables& t, int threshold, int shift,
                                   qrv_nr_Rect margin) {
  qrv_nr_DeNoiseYPackedArgs a{};
  a.src = a.dst = f.image();
  a.marginRect = margin;
  a.innerRect = margin;
  a.threshold = threshold;
  a.shift = shift;
  a.weightTable = t.weight.data();
  a.reciprocalTable = t.reciprocal.data();
  for (int i = 0; i < 32; ++i) {
    // The low part holds seven bits: 6553 splits into 51 and 25, as 51 x 128 + 25.
    a.reciprocalHigh[i] = static_cast<uint8_t>(t.reciprocal[i] >> 7);
    a.reciprocalLow[i] = static_cast<uint8_t>(t.reciprocal[i] & 127);
  }
  return a;
}

qrv_nr_DeNoiseYccArgs chromaArgs(TestFrame& f, const Tables& t, int threshold,
                                 const qrv_nr_ChromaSample* table, qrv_nr_Rect margin) {
  qrv_nr_DeNoiseYccArgs a{};
  a.src = a.dst = f.image();
  a.marginRect = margin;
  a.innerRect = margin;
  a.threshold = threshold;
  a.sampleTable = table;
  a.sampleTableXPos = qrv_nr_chromaSampleTable0XPos;
  a.sampleTableYPos = qrv_nr_chromaSampleTable0YPos;
  a.sampleTableXNeg = qrv_nr_chromaSampleTable0XNeg;
  a.sampleTableYNeg = qrv_nr_chromaSampleTable0YNeg;
  a.reciprocalTable = t.reciprocal.data();
  for (int i = 0; i < 8; ++i) {
    // Index i stands for a count of 5 + i, as the cross alone has five pixels; here the split is
    // at eight bits: 6553 is 25 x 256 + 153.
    a.reciprocalHigh5[i] = static_cast<uint8_t>(t.reciprocal[5 + i] >> 8);
    a.reciprocalLow5[i] = static_cast<uint8_t>(t.reciprocal[5 + i] & 255);
  }
  return a;
}

// Reads exactly eight entries. A caller passing asSamples(t).data() relies on the temporary living
// until the end of that call.
std::vector<Sample> asSamples(const qrv_nr_ChromaSample* t) {
  std::vector<Sample> s;
  for (int k = 0; k < 8; ++k) s.push_back({t[k].dx, t[k].dy});
  return s;
}

}  // namespace praxon::test
