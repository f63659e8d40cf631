#pragma once
// The render-to-texture pass the volume build repeats: slot j of a stack
// gains a weighted source image (slot := slot + weight * source), drawn into
// the work texture and swapped in. Shared by the GL tests and the benchmark.

#include "quorel/gpu_program.h"
#include "quorel/gpu_util.h"
#include "quorel/texture_stack.h"

namespace quorel {

inline constexpr const char* kAccumulateVertex = "void main() { gl_Position = gl_Vertex; }\n";
inline constexpr const char* kAccumulateFragment =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect Slot;\n"
    "uniform sampler2DRect Source;\n"
    "uniform float Weight;\n"
    "void main() {\n"
    "  vec2 at = gl_FragCoord.xy;\n"
    "  gl_FragColor = texture2DRect(Slot, at) + Weight * texture2DRect(Source, at);\n"
    "}\n";

// A compiled accumulation program with its samplers on units 0 and 1.
inline void compileAccumulateProgram(gpuProgram& program) {
  program.Compile(kAccumulateVertex, kAccumulateFragment);
  program.bind();
  program.setUniformInt("Slot", 0);
  program.setUniformInt("Source", 1);
}

// One pass into slot j; `program` comes from compileAccumulateProgram.
inline void accumulateInto(TextureStack& stack, int32_t j, const Texture& source, float weight, gpuProgram& program) {
  GpuContext& gpu = *getGPU();
  stack.setTarget();
  gpu.setProgram(&program);
  gpu.bindSource(0, stack.slot(j));
  gpu.bindSource(1, &source);
  program.setUniformFloat("Weight", weight);
  drawFullTargetQuad();
  stack.swap(j);
}

}  // namespace quorel
