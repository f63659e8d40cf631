#include "scan/frames/stream_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorel/chain.h"
#include "quorel/intern.h"
#include "support/temp_dir.h"

namespace quorel {

namespace {

std::string bytesOf(const std::vector<pnt>& records) {
  BIOBuffer out;
  for (const pnt& r : records) r.write(out);
  return out.bytes();
}

// Every record of a stream is named as the detection tool numbers frames,
// and a read that fails is named by the record it was reading.
TEST(StreamPlace, NamesTheHeaderFramesEndAndOtherRecords) {
  pnt odd = pnt::make(tNameSpace);
  odd.addFloat("eventType", 4101.0f);  // no stream kind: an integer is needed
  const std::string bytes = bytesOf({makeMessage(InitMessage), makeMessage(DataMessage), odd, makeMessage(DataMessage),
                                     makeMessage(EndMessage), makeMessage(DataMessage)});
  BIOM in(bytes.data(), static_cast<int>(bytes.size()) - 1);  // the last record cut short
  StreamPlace place("scan.ns");
  EXPECT_FALSE(place.headerSeen());
  EXPECT_EQ(place.problem("Read Error"), "scan.ns: record 0: Read Error");
  const char* const expected[] = {"header", "frame 0", "record 2", "frame 1", "end record"};
  for (const char* where : expected) {
    place.read(in);
    EXPECT_EQ(place.problem("damage"), std::string("scan.ns: ") + where + ": damage");
  }
  EXPECT_TRUE(place.headerSeen());
  EXPECT_EQ(place.frames(), 2);
  std::string message;
  try {
    place.read(in);
  } catch (const char* m) {
    message = m;
  }
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(place.problem(message.c_str()), "scan.ns: record 5: " + message);
  EXPECT_EQ(place.fileProblem("it holds no frames"), "scan.ns: it holds no frames");
}

// A model where a stream belongs is named as such, but only as long as no
// stream header was read: a damaged stream stays a damaged stream.
TEST(StreamPlace, AModelFileIsToldAsAModelBeforeAnyHeader) {
  TempDir dir;
  pnt model = pnt::make(tNameSpace);
  model.addNsa("meshes", cNameSpaceArray{});
  const std::string path = dir.file("sphere.ns");
  saveIntern(path, model);

  StreamPlace place(path);
  const std::string notAStream = path + " is a model (intern tree), not a frame stream";
  EXPECT_EQ(place.problem("Read Error"), notAStream);
  EXPECT_EQ(place.fileProblem("it holds no stream header"), notAStream);

  const std::string header = bytesOf({makeMessage(InitMessage)});
  BIOM in(header.data(), static_cast<int>(header.size()));
  place.read(in);
  EXPECT_EQ(place.problem("Read Error"), path + ": header: Read Error");

  StreamPlace noFile(dir.file("scan.ns"));
  EXPECT_EQ(noFile.problem("Read Error"), dir.file("scan.ns") + ": record 0: Read Error");
}

}  // namespace

}  // namespace quorel
