/*
 * Saves a sphere's distance volume as a stream file, streams it back through a CpuXCreate step and
 * checks the mesh against one streamed straight from the volume; then cuts the file short or
 * mismatches its header and checks what is thrown. The fixture points diagnostics at quiet_ and
 * keeps the file in a temporary directory. streamFile adds the cube keys to the header as it is
 * read, so the saved header needs only the slice size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quorel/bio.h"
#include "quorel/diag.h"
#include "scan/surface/marching_cubes.h"
#include "support/temp_dir.h"
#include "support/thrown.h"
#include "tests/scan/mesh_checks.h"
#include "tools/surface_volumes/surface_volumes.h"

namespace quorel {

namespace {
constexpr int32_t kSide = 24;
const VolumeSize kVolume{kSide, kSide, kSide};

// The header carries only the slice size; the cube keys come from addCubeKeys, either when the
// saved file is streamed or by hand.
pnt sideHeader(int32_t side) {
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", side);
  h.addInt("dataY", side);
  return h;
}

void addCubeKeys(const pnt& h) {
  h.addInt("startImage", -1);
  h.addInt("thresh", 0);
}

SampleFunction ball() { return distanceVolume(sphereDistance(11.5f, 12.0f, 11.0f, 8.0f), 100.0f); }

class VolumeStream : public testing::Test {
 protected:
  pnt streamFile(CpuXCreate& step) {
    return streamSavedVolume(path_, step, [](const pnt& h) { addCubeKeys(h); });
  }

  // The saved stream's bytes, as a string.
  std::string bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void rewrite(const std::string& content) const { std::ofstream(path_, std::ios::binary) << content; }

  std::ostringstream quiet_;
  DiagRedirect redirect_{quiet_};
  // dir_ is declared before path_ because path_ is built from dir_.file, so the directory must
  // exist first.
  TempDir dir_;
  std::string path_ = dir_.file("volume.ns");
};
}  // namespace

TEST_F(VolumeStream, SavedStreamGivesTheSameMeshAsTheVolume) {
  // Both meshes come from the same sphere and slice size, and both headers get the same cube keys.
  saveVolumeStream(path_, sideHeader(kSide), kVolume, ball());
  CpuXCreate fromFile;
  const PlainMesh read = readResultMesh(streamFile(fromFile));

  pnt header = sideHeader(kSide);
  addCubeKeys(header);
  CpuXCreate direct;
  const PlainMesh made = readResultMesh(streamVolume(direct, header, kVolume, ball()));
  // More than 100 triangles keeps the equality checks below from passing on two empty meshes.
  ASSERT_GT(made.triangles.size(), 100u);
  EXPECT_EQ(read.vertices, made.vertices);
  EXPECT_EQ(read.triangles, made.triangles);
}

TEST_F(VolumeStream, MissingEndRecordIsSupplied) {
  saveVolumeStream(path_, sideHeader(kSide), kVolume, ball());
  const std::string whole = bytes();
  // Drop the end record, the last record of the file.
  pnt end = makeMessage(EndMessage);
  // The end record's length is taken from a freshly written EndMessage, on the premise that the
  // saved one is byte for byte the same.
  BIOBuffer endBytes;
  end.write(endBytes);
  rewrite(whole.substr(0, whole.size() - endBytes.bytes().size()));
  CpuXCreate step;
  // Even with no end record, the result still holds meshes.
  EXPECT_TRUE(streamFile(step).has("meshes"));
}

TEST_F(VolumeStream, DamagedFilesRaiseCleanly) {
  saveVolumeStream(path_, sideHeader(kSide), kVolume, ball());
  const std::string whole = bytes();
  // Cuts land 3 bytes in, halfway, and 5 bytes before the end, so the stream breaks inside the
  // header, inside a slice and near the close.
  for (const std::size_t cut : {std::size_t{3}, whole.size() / 2, whole.size() - 5}) {
    rewrite(whole.substr(0, cut));
    CpuXCreate step;
    const std::string message = thrown([&] { streamFile(step); });
    // Which layer notices the cut depends on where it falls, so any of the three read messages is
    // accepted.
    EXPECT_TRUE(message == "end of file" || message == "Read Error" ||
                message.starts_with("read error: " + path_ + ": "))
        << "cut at " << cut << ": " << message;
  }
  // A header that disagrees with its slices is the step's error.
  saveVolumeStream(path_, sideHeader(16), kVolume, ball());
  // The header promises 16 x 16 slices but each slice is 24 x 24, so the step rejects the first
  // slice.
  CpuXCreate step;
  EXPECT_EQ(thrown([&] { streamFile(step); }), "CpuXCreate: slice \"data\" must be a tUshort array of 16 x 16 x 1");
}

}  // namespace quorel
