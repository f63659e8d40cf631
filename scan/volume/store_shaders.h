#pragma once

namespace quorel {

// The GLSL sources of the frame store's three programs (GLSL 1.10 with
// rectangle textures, compiled through gpuProgram).
//
// Frame program: the camera frame over the whole window. Uniforms: "Image"
// (the frame, 16-bit samples), "Image1" (the overlay, float, added to red),
// "yuyv" (int), "scale", "level", "imageS" (frame rows per window row),
// "imageH" (frame rows).
//
// Slice program: one volume slice drawn with its texel grid; red :=
// max(0, value - "offset") x "scale". Uniforms: "image3d" (the slice),
// "O2Text" (vertex -> texel matrix), "scale", "offset".
//
// Back-projection program: one pass per run of SLICES slices (a define put
// in front of both sources); adds "updateF" times the edge image "Image",
// seen through the frame's pose ("O2Text", viewport "wpx", "wpy", "wpz",
// "wpw") and lens ("centerX", "centerY", "a", "b", "invWid", "lensSquare", "lensDivision"),
// to slice k of the run as gl_FragData[k], for additive blending into the
// slices. Vertices are volume coordinates (u, v, w, 1) of the run's first
// slice; slice k lies at w + k "sliceStep". A define NEWTON_STEPS in front
// gives the inverse lens's steps for a square term (lens_model.h).

extern const char* const kFrameVertexShader;
extern const char* const kFrameFragmentShader;
extern const char* const kSliceVertexShader;
extern const char* const kSliceFragmentShader;
extern const char* const kBackProjectionVertexShader;
extern const char* const kBackProjectionFragmentShader;

}  // namespace quorel
