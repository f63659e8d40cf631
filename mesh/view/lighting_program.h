#pragma once

namespace quorel {

// The mesh view's GLSL lighting program. Uniforms: "ampl" (float, weight of
// the lit colour: the fragment is lit colour x ampl x 0.02 + texel),
// "image" (sampler2DRect, the texture on unit 0, sampled at the texture
// coordinate in texels) and "Selected" (int: non-zero drops every second
// pixel column). Varyings: normal, lightDir, eyeVec, texCoo.

// Weight of the lit colour in the fragment at "ampl" 1.
inline constexpr float kLitColourWeight = 0.02f;

extern const char* const kLightingVertexSource;
extern const char* const kLightingFragmentSource;

}  // namespace quorel
