#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "detect/pose_fit.h"
#include "quorel/diag.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

// The corners of the page seen exactly through the pose model.
CornerGrid projectedGrid(const CameraPose& pose) {
  const PoseMatrix m = PoseMatrix::forFrame(640, 480, pose);
  CornerGrid grid;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const Imath::V2d p = m.project(c, r, 0);
      grid[r][c] = {static_cast<float>(p[0]), static_cast<float>(p[1])};
    }
  return grid;
}

struct TraceLine {
  double value;
  std::string label;
};

std::vector<TraceLine> traceLines(const std::string& text) {
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  TraceLine line;
  while (in >> line.value >> line.label) lines.push_back(line);
  return lines;
}

class PoseFitTraceTest : public ::testing::Test {
 protected:
  void TearDown() override { setDebugLevel(0); }

  // Fits from a start near the truth; returns what diag() received.
  std::string fitOnce(int debugLevel, float& result) {
    CameraPose truth;
    truth.angle = 50, truth.alpha = 0.3f, truth.beta = 0.6f, truth.gamma = -0.2f;
    truth.translateX = -5.5f, truth.translateY = -3, truth.translateZ = -22;
    grid_ = projectedGrid(truth);
    pose_ = truth;
    pose_.angle = 53, pose_.beta += 0.04, pose_.translateZ += 1.5;
    pose_.centerFact = 0.51;  // off the lens-free truth, so the fit moves it
    PoseFitter fitter(640, 480, grid_, 1, 1);
    setDebugLevel(debugLevel);
    std::ostringstream out;
    {
      DiagRedirect redirect(out);
      result = fitter.fit(pose_);
    }
    calls_ = fitter.calls();
    return out.str();
  }

  CornerGrid grid_;
  CameraPose pose_;
  int calls_ = 0;
};

}  // namespace

TEST_F(PoseFitTraceTest, QuietAtDebugLevelZero) {
  float result;
  EXPECT_EQ(fitOnce(0, result), "");
}

TEST_F(PoseFitTraceTest, TracesTheErrorsTheEvaluationsAndTheLensFactor) {
  float result;
  const std::vector<TraceLine> lines = traceLines(fitOnce(1, result));
  ASSERT_EQ(lines.size(), 5u);
  const char* labels[] = {"calcError3(xx-1)", "calcError3(xx-1)", "countIters", "iter", "centerFactor"};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].label, labels[i]);
  EXPECT_GT(lines[0].value, lines[1].value);  // the start error, then the fitted one
  EXPECT_NEAR(lines[1].value, result, 1e-6);  // six digits
  EXPECT_EQ(lines[2].value, calls_);          // both evaluations of the trace included
  EXPECT_GE(lines[3].value, 1);
  EXPECT_LT(lines[3].value, calls_);
  // Fifteen significant digits: the lens factor reads back as the fitted float.
  EXPECT_NE(pose_.centerFact, 0.51);
  EXPECT_EQ(static_cast<float>(lines[4].value), static_cast<float>(pose_.centerFact));
  EXPECT_NEAR(lines[4].value, pose_.centerFact, 1e-14);
}

}  // namespace quorel
