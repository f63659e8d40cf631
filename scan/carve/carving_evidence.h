#pragma once
// The one rule by which the frames carve the space over the page. Every
// frame that sees a voxel gives what its pixel there shows (page_pattern.h):
// the page's pattern (the voxel's ray is empty), a contradiction of the
// page (something stands on the ray), or nothing. Under this sensor model
// each sight adds its log-likelihood ratio of "empty" against "occupied" to
// the voxel's log-odds, and the voxel is carved once they reach the
// threshold.
//
// Sensor model (probabilities per sight):
//   a pattern seen   if occupied kFalsePage (an object's own print or rim
//                    matching the predicted border), if empty kPatternSeen
//                    (at a border; else hidden by another part, blurred,
//                    in deep shadow)
//   a contradiction  if occupied kObjectContradicts, if empty
//                    kEmptyContradicts (its ray may meet the object
//                    farther along or nearer the camera)
//   prior            even; carved at posterior kCarvedCertainty
// Log-odds are counted in tenths of a nat, as small integers.

#include <cstdint>

namespace quorel {

inline constexpr double kFalsePage = 0.02, kPatternSeen = 0.5;
inline constexpr double kObjectContradicts = 0.5, kEmptyContradicts = 0.35;
inline constexpr double kCarvedCertainty = 0.99;

struct CarvingRule {
  int16_t page;          // added by a sight of the page
  int16_t notPage;       // taken by a sight that contradicts it
  int16_t threshold;     // carved at this sum or more
};

// The rule of the sensor model above.
CarvingRule evidenceRule();

// The rule of counting votes alone: each sight of the page adds one, and
// two carve (the page told by its grey).
inline constexpr CarvingRule kVotingRule{1, 0, 2};

}  // namespace quorel
