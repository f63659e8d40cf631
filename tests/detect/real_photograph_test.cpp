// Real camera photographs of a printed 9 x 6 board (Debian's opencv-doc):
// the detection, set to that board, finds every board OpenCV's finder
// finds, and its corners agree with OpenCV's sub-pixel corners, stored in
// tests/data/real_boards/corners.txt (make_corners.py made them). Set to
// the printed page's board it accepts none of them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "detect/cpu_det.h"
#include "support/jpeg_image.h"

namespace quorel {

namespace {

const std::filesystem::path kPhotographs = "/usr/share/doc/opencv-doc/examples/data";
constexpr BoardSize kPhotographBoard{9, 6};
constexpr double kMostRmsPixels = 0.3;  // against OpenCV's cornerSubPix, over all accepted corners
constexpr double kMostPhotographRmsPixels = 0.6;  // over one photograph's
constexpr double kSameCornerPixels = 3;  // a detected corner this close to one of OpenCV's is that corner

struct Reference {
  std::string name;
  std::vector<Imath::V2f> corners;  // OpenCV's; empty when its finder found no board
};

std::vector<Reference> references() {
  std::ifstream in(std::string(QUOREL_TEST_DATA) + "/real_boards/corners.txt");
  std::vector<Reference> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Reference r;
    words >> r.name;
    float x, y;
    while (words >> x >> y) r.corners.push_back({x, y});
    out.push_back(r);
  }
  return out;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The photograph as a stream header and a frame of luma + 32768 samples,
// run through `det`; the frame afterwards.
pnt detectPhotograph(CpuDet& det, const JpegImage& image) {
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", image.width);
  header.addInt("dataY", image.height);
  det.onEvent(header);
  cArray samples(tUshort, image.width, image.height, 1);
  uint16_t* out = samples.as<uint16_t>();
  for (int64_t i = 0; i < samples.count(); ++i) {
    const uint8_t* rgb = &image.rgb[3 * static_cast<std::size_t>(i)];
    const int luma = (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8;
    out[i] = static_cast<uint16_t>(luma + 32768);
  }
  pnt frame = makeMessage(DataMessage);
  frame.addArray("data", samples);
  det.onEvent(frame);
  return frame;
}

// How the present positions of a grid compare with OpenCV's corners.
struct Agreement {
  int present = 0;
  int near = 0;  // within kSameCornerPixels of one of OpenCV's
  double rmsPixels = 0;  // over those
};

Agreement agreement(const CornerGrid& grid, const std::vector<Imath::V2f>& reference) {
  Agreement a;
  double sum = 0;
  for (const Imath::V2f& p : grid.cells()) {
    if (!isPresent(p)) continue;
    ++a.present;
    double nearest = 1e9;
    for (const Imath::V2f& q : reference) nearest = std::min(nearest, double((p - q).length()));
    if (nearest > kSameCornerPixels) continue;
    ++a.near;
    sum += nearest * nearest;
  }
  a.rmsPixels = a.near == 0 ? 0 : std::sqrt(sum / a.near);
  return a;
}

class RealPhotographs : public testing::Test {
 protected:
  void SetUp() override {
    refs_ = references();
    ASSERT_FALSE(refs_.empty()) << "no reference corners";
    for (const Reference& r : refs_)
      if (!std::filesystem::exists(kPhotographs / r.name))
        GTEST_SKIP() << kPhotographs / r.name << " is missing: install opencv-doc (scripts/install-deps)";
  }
  JpegImage photograph(const Reference& r) const { return decodeJpeg(readFile(kPhotographs / r.name)); }
  std::vector<Reference> refs_;
};

// The board is found in every photograph where OpenCV finds it: the grid
// is numbered on its corners. The pose is accepted in fewer: the camera's
// strong barrel is more than the one radial term of the lens model takes
// (its best fits of OpenCV's own corners stay above 0.5 px^2 in half of
// them). Where it is accepted, the corners agree with OpenCV's: within
// kMostRmsPixels over all accepted photographs, and no photograph's far off.
TEST_F(RealPhotographs, EveryBoardOpenCvFindsIsFound) {
  int boards = 0, accepted = 0, corners = 0;
  double squares = 0;
  for (const Reference& r : refs_) {
    if (r.corners.empty()) continue;
    ++boards;
    CpuDet det(kPhotographBoard);
    const pnt frame = detectPhotograph(det, photograph(r));
    EXPECT_GE(agreement(det.grid(), r.corners).near, kFitMinCorners) << r.name << ": the grid misses the board";
    pnt map;
    if (!frame.find("detection", map)) continue;
    ++accepted;
    const Agreement fit = agreement(detectionFromMap(map, kPhotographBoard).corners, r.corners);
    EXPECT_GE(fit.near, kFitMinCorners) << r.name;
    EXPECT_LT(fit.rmsPixels, kMostPhotographRmsPixels) << r.name;
    corners += fit.near;
    squares += fit.rmsPixels * fit.rmsPixels * fit.near;
    std::printf("%s: accepted, %d of %d corners within %.0f px of OpenCV's, rms %.3f px\n", r.name.c_str(), fit.near,
                fit.present, kSameCornerPixels, fit.rmsPixels);
  }
  EXPECT_EQ(boards, 26);
  ASSERT_GT(accepted, 0);
  const double rms = std::sqrt(squares / corners);
  EXPECT_LT(rms, kMostRmsPixels);
  std::printf("pose accepted in %d of %d photographs; corners %.3f px rms from OpenCV's\n", accepted, boards, rms);
}

TEST_F(RealPhotographs, ThePrintedPagesBoardIsNotAccepted) {
  for (const Reference& r : refs_) {
    CpuDet det;
    EXPECT_FALSE(detectPhotograph(det, photograph(r)).has("detection")) << r.name;
  }
}

}  // namespace

}  // namespace quorel
