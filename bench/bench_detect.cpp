// Checkerboard detection per 640 x 480 frame on synthetic scans of every
// frame category a webcam delivers (tools/synth/frame_categories.h), 24
// frames each, the page turning through a full circle under an unsteady
// hand. Each category reports the share of frames accepted, the corner RMS
// against the truth, the reprojection of the true corners through the
// detected pose and lens, the worst azimuth error, the mean and
// 95th-percentile time per frame, and the mean time of the edge map and of
// the tile line search (over all searches of a frame); then the same for
// conditions harsher
// than the categories, the wide-angle lens's barrel (its corners against the
// nearest true corner, whatever the board; "whole" counts the frames that
// show the whole board, the only ones OpenCV's finder can find), the time of frames without a board (640 x 480 and
// 1280 x 720), and real photographs of a 9 x 6 board (Debian's opencv-doc;
// corners against OpenCV's, tests/support/real_photographs.h). When CMake
// finds OpenCV, its findChessboardCorners + cornerSubPix run on the same
// frames (one thread) as a comparison; the product never uses it.
// BM_Detect runs each category's frames as a stream through one detector
// (a frame may start its fit from the pose of the one before);
// BM_DetectCold gives each frame a detector of its own, as a single frame
// gets (its work buffers made in that frame, no pose before it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "bench/frame_times.h"
#include "detect/cpu_det.h"
#include "support/real_photographs.h"
#include "tools/detect_stream/board_truth.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/frame_categories.h"

#ifdef QUOREL_WITH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace quorel {

namespace {

constexpr int kFramesPerCategory = 24, kWidth = 640, kHeight = 480;

struct RenderedFrame {
  synth::FrameTruth truth;
  BoardTruth board;  // of the scan's printed board, whatever its size
  pnt message;
  std::vector<uint8_t> luma;
};

// Conditions harsher than the categories, each changing the sharp one: how
// far the detection reaches beyond them.
std::vector<synth::FrameCategory> harsherConditions() {
  const synth::SynthScan sharp = synth::frameCategories(kFramesPerCategory).front().job;
  std::vector<synth::FrameCategory> list;
  const auto add = [&](const char* name, auto change) {
    synth::SynthScan job = sharp;
    change(job);
    synth::validate(job);
    list.push_back({name, job, job.object.kind != synth::ObjectKind::None});
  };
  add("defocus2.5", [](synth::SynthScan& j) { j.render.blurSigma = 2.5; });
  add("defocus3", [](synth::SynthScan& j) { j.render.blurSigma = 3; });
  add("motion8", [](synth::SynthScan& j) { j.render.motionBlur = 8, j.render.motionAngle = 30; });
  add("barrel", [](synth::SynthScan& j) { j.scan.angle = 70, j.scan.distance = 17, j.scan.lensFactor = 0.47; });
  add("wide90", [](synth::SynthScan& j) { j.scan.angle = 90, j.scan.distance = 13; });
  add("wide110", [](synth::SynthScan& j) { j.scan.angle = 110, j.scan.distance = 9.5; });
  add("low30", [](synth::SynthScan& j) { j.scan.elevation = 30; });
  add("low25", [](synth::SynthScan& j) { j.scan.elevation = 25; });
  add("sphere+low35", [](synth::SynthScan& j) {
    j.object.kind = synth::ObjectKind::Sphere, j.object.radius = 2, j.scan.elevation = 35;
  });
  add("sphere+near14", [](synth::SynthScan& j) {
    j.object.kind = synth::ObjectKind::Sphere, j.object.radius = 2, j.scan.distance = 14;
  });
  add("dark+noisy", [](synth::SynthScan& j) { j.render.exposure = 0.2, j.render.noiseSigma = 8; });
  add("sphere+motion8", [](synth::SynthScan& j) {
    j.object.kind = synth::ObjectKind::Sphere, j.object.radius = 2, j.render.motionBlur = 8, j.render.motionAngle = 30;
  });
  return list;
}
// The categories, then the harsher conditions, then the wide-angle lens's.
const std::vector<synth::FrameCategory>& categories() {
  static const std::vector<synth::FrameCategory> list = [] {
    std::vector<synth::FrameCategory> all = synth::frameCategories(kFramesPerCategory);
    for (const std::vector<synth::FrameCategory>& more :
         {harsherConditions(), synth::wideLensCategories(kFramesPerCategory)})
      all.insert(all.end(), more.begin(), more.end());
    return all;
  }();
  return list;
}

// The board printed in a category's frames.
BoardSize boardOf(int category) {
  const synth::PageBoard& board = categories()[category].job.render.board;
  return BoardSize::of(board.columns, board.rows);
}

int conditionCount() { return static_cast<int>(categories().size()); }

const std::vector<RenderedFrame>& framesOf(int category) {
  static std::map<int, std::vector<RenderedFrame>> cache;
  std::vector<RenderedFrame>& frames = cache[category];
  if (!frames.empty()) return frames;
  const synth::SynthScan& job = categories()[category].job;
  for (int i = 0; i < kFramesPerCategory; ++i) {
    const synth::SynthFrame f = synth::renderScanFrame(job, i);
    frames.push_back({f.truth, boardTruth(job, i), synth::frameMessage(f, synth::SampleFormat::Luma), f.image.y});
  }
  return frames;
}

// What one finder did over a category.
struct Tally {
  int frames = 0, found = 0, foundCoarse = 0, corners = 0, reprojected = 0, azimuths = 0, wholeBoards = 0;
  double squaredError = 0, squaredReprojection = 0, worstAzimuth = 0;
  std::vector<double> milliseconds;
  // Our finder's stage times summed over the frames: the edge map (Sobel and
  // Canny) and the line search in the tiles, the front end every frame runs,
  // and what follows them: the corner test, the grid and the pose fits;
  // the coarse search's corners (coarse_corners.h), tried before them.
  double coarseMilliseconds = 0, edgeMilliseconds = 0, tileMilliseconds = 0, fitMilliseconds = 0;

  // The corners against the nearest true corner of the board (those beyond
  // reach count at the reach).
  void addNearest(const std::vector<Imath::V2f>& found, const BoardTruth& truth) {
    const NearestError e = nearestCornerError(found, truth);
    squaredError += e.squaredSum + e.wrong * kBoardTruthReach * kBoardTruthReach;
    corners += e.corners;
  }

  void report(benchmark::State& state) {
    reportTimes(state, milliseconds);
    if (edgeMilliseconds > 0 || coarseMilliseconds > 0) {
      state.counters["coarse_ms"] = coarseMilliseconds / frames;
      state.counters["edges_ms"] = edgeMilliseconds / frames;
      state.counters["tiles_ms"] = tileMilliseconds / frames;
      state.counters["fit_ms"] = fitMilliseconds / frames;
    }
    state.counters["rate"] = static_cast<double>(found) / frames;
    state.counters["found"] = found;
    state.counters["coarse"] = foundCoarse;  // found by the coarse search alone
    state.counters["rms_px"] = corners == 0 ? NAN : std::sqrt(squaredError / corners);
    // The comparison finder gives no pose: NaN there.
    state.counters["reproj_px"] = reprojected == 0 ? NAN : std::sqrt(squaredReprojection / reprojected);
    state.counters["azimuth_deg"] = azimuths == 0 ? NAN : worstAzimuth;
  }
};

// A category's rows are labelled with its name.
void reportCategory(benchmark::State& state, Tally& tally) {
  tally.report(state);
  state.counters["whole"] = tally.wholeBoards;
  state.SetLabel(categories()[state.range(0)].name);
}

// The frames of a category in turn: as a stream through one detector, or
// (cold) each through a detector of its own.
void detectCategory(benchmark::State& state, bool cold) {
  const int category = static_cast<int>(state.range(0));
  const std::vector<RenderedFrame>& frames = framesOf(category);
  const BoardSize board = boardOf(category);
  const pnt header = synth::streamHeader(categories()[category].job, synth::SampleFormat::Luma);
  std::optional<CpuDet> det(std::in_place, board);
  det->onEvent(header);
  Tally tally;
  std::size_t next = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      det.emplace(board);
      det->onEvent(header);
      state.ResumeTiming();
    }
    const RenderedFrame& f = frames[next];
    next = (next + 1) % frames.size();
    det->onEvent(f.message);
    state.PauseTiming();
    tally.milliseconds.push_back(det->times().total);
    tally.coarseMilliseconds += det->times().coarse;
    tally.edgeMilliseconds += det->times().edges;
    tally.tileMilliseconds += det->times().tiles;
    tally.fitMilliseconds += det->times().clusters + det->times().grid + det->times().fit;
    ++tally.frames;
    tally.wholeBoards += f.board.wholeBoardInFrame;
    pnt detection;
    if (f.message.find("detection", detection)) {
      ++tally.found;
      if (det->searches().size() == 1 && det->searches().front().coarse) ++tally.foundCoarse;
      const Detection d = detectionFromMap(detection, board);
      if (board != BoardSize{}) {
        std::vector<Imath::V2f> present;
        for (const Imath::V2f& q : d.corners.cells())
          if (isPresent(q)) present.push_back(q);
        tally.addNearest(present, f.board);
        const double reprojection = reprojectionError(d, f.board, kWidth, kHeight);
        tally.squaredReprojection += reprojection * reprojection;
        ++tally.reprojected;
      }
      if (const std::optional<TruthError> e = truthError(d, f.truth, kWidth, kHeight)) {
        tally.squaredError += e->rmsPixels * e->rmsPixels * e->corners;
        tally.corners += e->corners;
        tally.squaredReprojection += e->reprojectionPixels * e->reprojectionPixels;
        ++tally.reprojected;
        tally.worstAzimuth = std::max(tally.worstAzimuth, e->azimuthDegrees);
        ++tally.azimuths;
      }
    }
    state.ResumeTiming();
  }
  reportCategory(state, tally);
}

void BM_Detect(benchmark::State& state) { detectCategory(state, false); }
BENCHMARK(BM_Detect)->ArgName("category")->DenseRange(0, conditionCount() - 1)->Iterations(2 * kFramesPerCategory)->Unit(
    benchmark::kMillisecond);

void BM_DetectCold(benchmark::State& state) { detectCategory(state, true); }
BENCHMARK(BM_DetectCold)
    ->ArgName("category")
    ->DenseRange(0, conditionCount() - 1)
    ->Iterations(2 * kFramesPerCategory)
    ->Unit(benchmark::kMillisecond);

// Frames without a board: mid-grey noise of about `amplitude` grey levels
// (sum of three uniform draws), as a camera gives in a dark room, width x
// height pixels. The contrast stretch raises it fourfold, and every search
// of a frame runs.
void BM_NoBoard(benchmark::State& state) {
  const int amplitude = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-amplitude, amplitude);
  std::vector<pnt> frames;
  for (int k = 0; k < 8; ++k) {
    cArray samples(tUshort, width, height, 1);
    for (uint16_t& s : std::span(samples.as<uint16_t>(), static_cast<std::size_t>(width * height)))
      s = static_cast<uint16_t>(32768 + 128 + step(random) + step(random) + step(random));
    pnt m = makeMessage(DataMessage);
    m.addArray("data", samples);
    frames.push_back(m);
  }
  CpuDet det;
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", width);
  header.addInt("dataY", height);
  det.onEvent(header);
  det.onEvent(frames.back());  // the first frame of a stream makes the work images
  std::vector<double> milliseconds;
  std::size_t next = 0;
  for (auto _ : state) {
    det.onEvent(frames[next]);
    next = (next + 1) % frames.size();
    milliseconds.push_back(det.times().total);
  }
  reportTimes(state, milliseconds);
}
BENCHMARK(BM_NoBoard)
    ->ArgNames({"amplitude", "width", "height"})
    ->Args({4, kWidth, kHeight})
    ->Args({10, kWidth, kHeight})
    ->Args({4, 1280, 720})
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);

// The real photographs OpenCV finds the board in, decoded once.
struct Photograph {
  JpegImage image;
  pnt header;
  std::vector<Imath::V2f> reference;  // OpenCV's corners
};

const std::vector<Photograph>& photographs() {
  static const std::vector<Photograph> list = [] {
    std::vector<Photograph> all;
    for (const real_photographs::Reference& r :
         real_photographs::references(std::string(QUOREL_TEST_DATA) + "/real_boards/corners.txt")) {
      const std::string file = real_photographs::photographFile(r);
      if (file.empty() || r.corners.empty()) continue;
      const JpegImage image = real_photographs::readPhotograph(file);
      all.push_back({image, real_photographs::headerOf(image), r.corners});
    }
    return all;
  }();
  return list;
}

// Adds each corner's distance from the nearest of OpenCV's (within 3 px) to the tally.
template <class Points>
void addReferenceErrors(const Points& points, const std::vector<Imath::V2f>& reference, Tally& tally) {
  for (const auto& p : points) {
    double best = 1e9;
    for (const Imath::V2f& q : reference) best = std::min(best, std::hypot(double(p.x - q.x), double(p.y - q.y)));
    if (best > 3) continue;
    tally.squaredError += best * best;
    ++tally.corners;
  }
}

// The photographs in turn through `find` (photograph, state, tally), which
// runs with the timing paused and resumes it around the search alone.
template <class Find>
void benchPhotographs(benchmark::State& state, Find find) {
  const std::vector<Photograph>& photos = photographs();
  if (photos.empty()) return state.SkipWithError("no photographs: install opencv-doc");
  Tally tally;
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    find(photos[next], state, tally);
    next = (next + 1) % photos.size();
    ++tally.frames;
    state.ResumeTiming();
  }
  tally.report(state);
  state.SetLabel("real photographs 9 x 6");
}

void BM_RealPhotographs(benchmark::State& state) {
  benchPhotographs(state, [](const Photograph& p, benchmark::State& timing, Tally& tally) {
    CpuDet det(real_photographs::kBoard);
    det.onEvent(p.header);
    const pnt frame = real_photographs::frameOf(p.image);
    timing.ResumeTiming();
    det.onEvent(frame);
    timing.PauseTiming();
    tally.milliseconds.push_back(det.times().total);
    pnt detection;
    if (!frame.find("detection", detection)) return;
    ++tally.found;
    std::vector<Imath::V2f> present;
    for (const Imath::V2f& q : detectionFromMap(detection, real_photographs::kBoard).corners.cells())
      if (isPresent(q)) present.push_back(q);
    addReferenceErrors(present, p.reference, tally);
  });
}
BENCHMARK(BM_RealPhotographs)->Iterations(2 * 26)->Unit(benchmark::kMillisecond);

#ifdef QUOREL_WITH_OPENCV
void BM_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const int category = static_cast<int>(state.range(0));
  const std::vector<RenderedFrame>& frames = framesOf(category);
  const BoardSize board = boardOf(category);
  Tally tally;
  std::size_t next = 0;
  for (auto _ : state) {
    const RenderedFrame& f = frames[next];
    next = (next + 1) % frames.size();
    const auto start = std::chrono::steady_clock::now();
    const cv::Mat gray(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(f.luma.data()));
    std::vector<cv::Point2f> corners;
    const bool found = cv::findChessboardCorners(gray, cv::Size(board.columns, board.rows), corners);
    if (found)
      cv::cornerSubPix(gray, corners, cv::Size(5, 5), cv::Size(-1, -1),
                       cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.01));
    state.PauseTiming();
    tally.milliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ++tally.frames;
    tally.found += found;
    tally.wholeBoards += f.board.wholeBoardInFrame;
    // Its corner order is its own: each corner is compared with the nearest true corner.
    if (board != BoardSize{}) {
      std::vector<Imath::V2f> points;
      for (const cv::Point2f& p : corners) points.emplace_back(p.x, p.y);
      if (found) tally.addNearest(points, f.board);
      corners.clear();
    }
    for (const cv::Point2f& p : found ? corners : std::vector<cv::Point2f>{}) {
      double best = 1e9;
      for (int i = 0; i < synth::kCornerCount; ++i)
        if (f.truth.visible[i]) best = std::min(best, std::hypot(p.x - f.truth.corners[i].x, p.y - f.truth.corners[i].y));
      tally.squaredError += best * best;
      ++tally.corners;
    }
    state.ResumeTiming();
  }
  reportCategory(state, tally);
}
BENCHMARK(BM_OpenCV)->ArgName("category")->DenseRange(0, conditionCount() - 1)->Iterations(2 * kFramesPerCategory)->Unit(
    benchmark::kMillisecond);

// OpenCV on the same photographs, with its calibration sample's 11 px
// window everywhere (make_corners.py narrows it where corners lie close
// together: the rms against the reference shows what the wide one costs).
void BM_OpenCVRealPhotographs(benchmark::State& state) {
  cv::setNumThreads(1);
  benchPhotographs(state, [](const Photograph& p, benchmark::State& timing, Tally& tally) {
    std::vector<uint8_t> luma(p.image.rgb.size() / 3);
    for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = p.image.rgb[3 * i + 1];  // grey photographs: R = G = B
    const cv::Mat gray(p.image.height, p.image.width, CV_8UC1, luma.data());
    timing.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    std::vector<cv::Point2f> corners;
    const bool found = cv::findChessboardCorners(gray, cv::Size(9, 6), corners);
    if (found)
      cv::cornerSubPix(gray, corners, cv::Size(11, 11), cv::Size(-1, -1),
                       cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.001));
    timing.PauseTiming();
    tally.milliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    tally.found += found;
    if (found) addReferenceErrors(corners, p.reference, tally);
  });
}
BENCHMARK(BM_OpenCVRealPhotographs)->Iterations(2 * 26)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

}  // namespace quorel
