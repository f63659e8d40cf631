#pragma once
// Choosing frames by agreement: the frames that see a surface point show
// it in colours that agree, up to shading and noise, except where one of
// them sees something else there (the page past the object's rim where the
// mesh stands off the true surface, another part of the object, a
// highlight). Such a frame is an outlier against the others' robust centre
// and loses its weight there.
//
// Colours are RGBA or grey (first channel) in 0..1, as frameColour gives them.

#include <array>
#include <cstddef>
#include <span>

namespace quorel {

using BlendColour = std::array<float, 4>;

// One frame's look at a point: its colour there and its weight (> 0).
struct FrameSample {
  BlendColour colour;
  double weight;
};

// The weighted medoid of the samples' colours: the colour of the sample
// with the least weighted sum of distances to all the others. The samples
// must not be empty.
BlendColour robustCentre(std::span<const FrameSample> samples);

// The blend of the samples with each weight scaled by how far its colour
// lies from the robust centre: 1 at the centre, falling smoothly to 1/2 at
// `spread` and towards 0 beyond. The samples must not be empty and
// `spread` must be positive.
BlendColour agreedColour(std::span<const FrameSample> samples, double spread);

}  // namespace quorel
