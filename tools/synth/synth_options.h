#pragma once
// The command line of quorel-tool synth: "-name value" options and one
// output file; OUT.y4m makes a video plus its truth file, any other name a
// saved frame stream (synth_scan.h, scan_files.h).

#include <string>
#include <vector>

#include "tools/synth/synth_scan.h"

namespace quorel {

namespace synth {

struct SynthOptions {
  SynthScan job;                             // object defaults to a sphere
  SampleFormat format = SampleFormat::Yuyv;  // frame streams only
  std::string output;
  bool video = false;  // output ends in ".y4m"
  std::string truth;   // video: the truth file
};

// The option list with the defaults, for the help.
extern const char* const kSynthOptionHelp;

// Every option's name as parseSynthOptions reads it ("-frames").
std::vector<std::string> synthOptionNames();

// Raises a message naming the offending word on an unknown option, a
// missing value, a value that is not wholly a number (or not one of the
// listed words), no or two output files, and on settings out of range.
SynthOptions parseSynthOptions(const std::vector<std::string>& args);

}  // namespace synth

}  // namespace quorel
