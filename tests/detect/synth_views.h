#pragma once
// Single synthetic frames for the detection tests: the page seen from a
// camera at a chosen page azimuth, elevation and distance, rendered by the
// synthetic scan tool, with its truth.

#include "quorel/chain.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace synth_views {

struct View {
  double fov = 50;           // degrees across the frame width
  double lensFactor = 0.5;   // the detection's "centerFact"
  double pageAzimuth = 20;   // degrees
  double elevation = 50;     // degrees above the page
  double distance = 22;      // cells from the page centre
  double sphereRadius = 0;   // cells; 0: nothing on the page
  double noise = 0;          // grey levels
  synth::Look look = synth::Look::Camera;
  int width = 640, height = 480;
};

inline synth::SynthScan scanOf(const View& v) {
  synth::SynthScan job;
  job.scan.frames = 1;
  job.scan.width = v.width;
  job.scan.height = v.height;
  job.scan.angle = v.fov;
  job.scan.lensFactor = v.lensFactor;
  job.scan.startAzimuth = v.pageAzimuth;
  job.scan.elevation = v.elevation;
  job.scan.distance = v.distance;
  job.object.kind = v.sphereRadius > 0 ? synth::ObjectKind::Sphere : synth::ObjectKind::None;
  if (v.sphereRadius > 0) job.object.radius = v.sphereRadius;
  job.render.noiseSigma = v.noise;
  job.render.look = v.look;
  synth::validate(job);
  return job;
}

// The camera of the view.
inline synth::SynthCamera cameraOf(const View& v) { return synth::framePose(scanOf(v).scan, 0).camera; }

// The stream header and one frame message (luma samples, "truth" included).
inline pnt headerOf(const View& v) { return synth::streamHeader(scanOf(v), synth::SampleFormat::Luma); }
inline synth::SynthFrame frameOf(const View& v) { return synth::renderScanFrame(scanOf(v), 0); }
inline pnt messageOf(const synth::SynthFrame& f) { return synth::frameMessage(f, synth::SampleFormat::Luma); }

}  // namespace synth_views

}  // namespace quorel
