/*
 * Tests TextureStack, a set of same-sized slot textures plus one work texture, against the real
 * driver. clearSwap and swap exchange the work texture with a slot and leave the new work texture
 * as target. read copies a slot into a float span after checking its size and the index. The
 * accumulate pass adds weighted images into slots. Failure tests check thrown messages and that a
 * stack built only halfway gives its handle numbers back.
 */
#include "quorel/texture_stack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/thrown.h"
#include "tools/gpu_passes/accumulate_pass.h"
#include "quorel/gl_entry.h"
#include "gl_fixture.h"
#include "quorel/gpu_readback.h"
#include "handle_shortage.h"

namespace quorel {

namespace {

using TextureStackTest = GlTest;

std::vector<float> slotContent(TextureStack& stack, int32_t i) {
  // Sized from floatsPerSlot, so read's size check always passes.
  std::vector<float> values(stack.floatsPerSlot());
  stack.read(values, i);
  return values;
}

TEST_F(TextureStackTest, PingPongAccumulationIntoSeparateSlots) {
  constexpr int kWidth = 8, kHeight = 4;
  Texture source(kTexF1x32n, kWidth, kHeight);
  std::vector<float> image(kWidth * kHeight);
  // i - 10 runs from -10 to 21 over the 32 texels, so negative values must survive too.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<float>(i) - 10.0f;
  uploadFloats(source, image);

  TextureStack stack(kWidth, kHeight, 3, kTexF1x32n);
  gpuProgram program;
  compileAccumulateProgram(program);
  glClearColor(0, 0, 0, 0);
  // Each slot starts at zero through clearSwap with the clear colour set just before.
  for (int32_t j = 0; j < 3; ++j) stack.clearSwap(j);
  // Slot j gets j + 1 passes of weight (j + 1) / 2.
  for (int32_t j = 0; j < 3; ++j) {
    for (int pass = 0; pass <= j; ++pass) accumulateInto(stack, j, source, 0.5f * static_cast<float>(j + 1), program);
  }
  for (int32_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    // j + 1 passes of weight (j + 1) / 2 sum to (j + 1)^2 / 2, e.g. slot 2 gets 3 x 1.5 = 4.5
    // times the image.
    const float factor = 0.5f * static_cast<float>((j + 1) * (j + 1));
    std::vector<float> expected(image.size());
    std::transform(image.begin(), image.end(), expected.begin(), [&](float v) { return v * factor; });
    EXPECT_EQ(slotContent(stack, j), expected);
  }
  EXPECT_EQ(getGPU()->target(), stack.work()) << "read leaves the work texture as target";
}

TEST_F(TextureStackTest, ReadOfA256By256SlotWritesExactlyItsFloats) {
  TextureStack stack(256, 256, 2, kTexF1x32);
  // 256 x 256 one-channel texels need 65536 floats.
  EXPECT_EQ(stack.floatsPerSlot(), 65536u);
  glClearColor(3.0f, 0, 0, 0);
  stack.clearSwap(1);
  constexpr float kGuard = -12345.0f;
  // 64 guard floats past the span show that read writes no further than the span it was given.
  std::vector<float> buffer(65536 + 64, kGuard);
  stack.read(std::span(buffer).first(65536), 1);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 65536, [](float v) { return v == 3.0f; }));
  EXPECT_TRUE(std::all_of(buffer.begin() + 65536, buffer.end(), [&](float v) { return v == kGuard; }));
  glClearColor(0, 0, 0, 0);
}

TEST_F(TextureStackTest, ReadChecksTheDestinationSizeAndTheIndex) {
  TextureStack stack(256, 256, 2, kTexF1x32);
  std::vector<float> small(65535, 0.0f);
  // 65535 is one short of the 65536 needed.
  EXPECT_EQ(thrown([&] { stack.read(small, 0); }), "TextureStack::read: 65535 floats given, 65536 needed");
  std::vector<float> enough(65536);
  // With a count of 2 the valid slots are 0 and 1; swap and clearSwap check the index the same
  // way.
  EXPECT_EQ(thrown([&] { stack.read(enough, 2); }), "TextureStack: slot 2 outside 0..1");
  EXPECT_EQ(thrown([&] { stack.read(enough, -1); }), "TextureStack: slot -1 outside 0..1");
  EXPECT_EQ(thrown([&] { stack.swap(2); }), "TextureStack: slot 2 outside 0..1");
  EXPECT_EQ(thrown([&] { stack.clearSwap(5); }), "TextureStack: slot 5 outside 0..1");
}

TEST_F(TextureStackTest, ReadOfAFourChannelSlotGivesFourFloatsPerTexel) {
  TextureStack stack(5, 3, 1, kTexF4x32);
  // 5 x 3 texels x 4 channels = 60 floats, interleaved per texel, so value i holds channel i % 4.
  EXPECT_EQ(stack.floatsPerSlot(), 60u);
  glClearColor(0.5f, 1.5f, 2.5f, 3.5f);
  stack.clearSwap(0);
  glClearColor(0, 0, 0, 0);
  const std::vector<float> values = slotContent(stack, 0);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], 0.5f + static_cast<float>(i % 4)) << i;
}

TEST_F(TextureStackTest, ClearSwapThenSwapExchangeWorkAndSlot) {
  TextureStack stack(4, 4, 2, kTexF1x32);
  Texture* oldSlot = stack.slot(0);
  Texture* oldWork = stack.work();
  glClearColor(2.0f, 0, 0, 0);
  stack.clearSwap(0);
  glClearColor(0, 0, 0, 0);
  // clearSwap exchanges pointers: slot 0 now holds the old work texture, cleared to 2, while the
  // old slot becomes work and target.
  EXPECT_EQ(stack.slot(0), oldWork);
  EXPECT_EQ(stack.work(), oldSlot);
  EXPECT_EQ(getGPU()->target(), oldSlot);
  GLint bound = 0;
  glext::glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), oldWork->name()) << "the cleared slot is bound on unit 0";
  EXPECT_EQ(slotContent(stack, 0), std::vector<float>(16, 2.0f));

  // swap puts both back and makes the restored work texture the target.
  stack.swap(0);
  EXPECT_EQ(stack.slot(0), oldSlot);
  EXPECT_EQ(stack.work(), oldWork);
  EXPECT_EQ(getGPU()->target(), oldWork);
}

TEST_F(TextureStackTest, ATypeWithoutGpuClassHoldsNulls) {
  // Type 11 has no GPU class: the stack is built with null textures instead of throwing, and only
  // read complains.
  TextureStack stack(4, 4, 3, 11);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(stack.slot(i), nullptr);
  EXPECT_EQ(stack.work(), nullptr);
  std::vector<float> values(16);
  EXPECT_EQ(thrown([&] { stack.read(values, 0); }), "TextureStack::read: type 11 has no GPU texture");
}

TEST_F(TextureStackTest, AStackThatFailsHalfWayReleasesTheTexturesMadeSoFar) {
  // A negative count raises before any texture is made.
  EXPECT_EQ(thrown([] { TextureStack stack(4, 4, -1, kTexF1x32); }), "TextureStack: bad count -1");
  HandleShortage shortage(3);
  // Five slots and the work texture need six numbers; the fourth fails.
  EXPECT_EQ(thrown([] { TextureStack stack(4, 4, 5, kTexF1x32); }), "Handle::no free handle!!!");
  // Still 3 free, so the textures made before the failure gave their numbers back.
  EXPECT_EQ(freeHandleCount(), 3);
}

TEST_F(TextureStackTest, DestroyingAStackWhoseTextureIsTheTargetLeavesNoStaleTarget) {
  {
    TextureStack stack(4, 4, 1, kTexF1x32);
    stack.setTarget();
    EXPECT_EQ(getGPU()->target(), stack.work());
  }
  // Destroying the stack while its work texture is the target resets the target to null.
  EXPECT_EQ(getGPU()->target(), nullptr);
}

}  // namespace

}  // namespace quorel
