#pragma once
// What every capture test needs: a published handle registry, a private
// folder for videos and streams, the capture source chosen through the
// environment (and cleared afterwards), and the step's trace lines captured.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "quorel/diag.h"
#include "quorel/handles.h"
#include "support/temp_dir.h"

namespace quorel {

class CaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override { set_handles(&table_); }
  void TearDown() override {
    unsetenv("QUOREL_CAPTURE_FORMAT");
    unsetenv("QUOREL_CAPTURE_DEVICE");
    set_handles(nullptr);
  }
  static void useSource(const char* format, const std::string& device) {
    setenv("QUOREL_CAPTURE_FORMAT", format, 1);
    setenv("QUOREL_CAPTURE_DEVICE", device.c_str(), 1);
  }
  std::string file(const char* name) const { return dir_.file(name); }

  HandleTable table_;
  TempDir dir_;
  std::ostringstream diagnostics_;
  DiagRedirect quiet_{diagnostics_};
};

}  // namespace quorel
