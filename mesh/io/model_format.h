#pragma once
// Which model format a file holds, judged quietly (the readers themselves
// print their failures), to tell a user who gave a model where a frame
// stream belongs what the file is.

#include <string>

namespace quorel {

// ".3ds" when the file starts with the primary chunk (id 0x4D4D) whose
// length is the file's size; ".x" when it starts with "xof " and a known
// format ("txt ", "bin ", "tzip", "bzip") at byte 8; "intern tree" when its
// first intern record holds "meshes" where loadModel looks for them. Null
// when it is none of these or cannot be read.
const char* modelFormatOf(const std::string& path);

}  // namespace quorel
