#include "mesh/io/model_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mesh/io/model_saving.h"
#include "mesh_fixtures.h"
#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Models in every format the readers take are told apart from frame streams
// and from other files, by their content, whatever their names say.
TEST(ModelFormat, TellsModelsFromStreamsAndOtherFiles) {
  TempDir dir;
  const pnt model = makeRoot({makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2})});
  for (const char* name : {"cube.3ds", "cube.x", "cube.ns"}) saveModel(model, dir.file(name));
  // A model saved in frames, as .x files nest it.
  pnt nested = pnt::make(tNameSpace);
  cNameSpaceArray frames;
  frames.push_back(model);
  nested.addNsa("frames", frames);
  saveIntern(dir.file("nested.ns"), nested);

  BIOfs stream(dir.file("stream.ns"), true);
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", 640);
  header.addInt("dataY", 480);
  header.write(stream);
  makeMessage(EndMessage).write(stream);
  stream.close();

  writeBytes(dir.file("cut.3ds"), std::string("\x4D\x4D\xFF\x00\x00\x00", 6) + std::string(20, 'a'));
  writeBytes(dir.file("xof.txt"), "xof 0303abc 0032 and more");
  writeBytes(dir.file("short"), "xof ");
  writeBytes(dir.file("empty"), "");

  // cut.3ds: its chunk claims 255 bytes, the file has 26; xof.txt: no known
  // .x format after the magic; ".": a directory.
  const struct {
    const char* file;
    const char* format;  // null: no model
  } cases[] = {
      {"cube.3ds", ".3ds"},         {"cube.x", ".x"},       {"cube.ns", "intern tree"},
      {"nested.ns", "intern tree"}, {"stream.ns", nullptr}, {"cut.3ds", nullptr},
      {"xof.txt", nullptr},         {"short", nullptr},     {"empty", nullptr},
      {"missing", nullptr},         {".", nullptr},
  };
  for (const auto& c : cases) {
    const char* format = modelFormatOf(dir.file(c.file));
    EXPECT_STREQ(format, c.format) << c.file;
  }
  EXPECT_EQ(modelFormatOf("/dev/zero"), nullptr);  // never read: it does not end
}

}  // namespace

}  // namespace quorel
