/*
 * Tests gpuProgram against the real driver: which compile or link failure is thrown, and what
 * diagnostics are printed before it. It also covers how uniforms are set and looked up by name,
 * and how sources load from files. Each failing case captures the diagnostic stream with
 * DiagRedirect and the thrown message with thrown(), then checks that the program handle was left
 * at 0.
 */
#include "quorel/gpu_program.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/thrown.h"
#include "quorel/diag.h"
#include "quorel/gl_entry.h"
#include "gl_fixture.h"

namespace quorel {

namespace {

using GpuProgramTest = GlTest;

constexpr const char* kGoodVertex = "void main() { gl_Position = gl_Vertex; }\n";
constexpr const char* kGoodFragment =
    "uniform float Level;\n"
    "void main() { gl_FragColor = vec4(Level); }\n";
constexpr const char* kBadVertex = "void main() { gl_Position = undefinedVertexThing; }\n";
constexpr const char* kBadFragment = "void main() { gl_FragColor = undefinedFragmentThing; }\n";
// Compiles, but calls a function no stage defines: only linking fails.
constexpr const char* kUnlinkableFragment =
    "vec4 nowhere();\n"
    "void main() { gl_FragColor = nowhere(); }\n";

TEST_F(GpuProgramTest, CompileCases) {
  const struct {
    const char* vertex;
    const char* fragment;
    const char* error;          // nullptr: links
    const char* printedSource;  // the source written before the message
  } rows[] = {
      {kGoodVertex, kGoodFragment, nullptr, nullptr},
      {kBadVertex, kGoodFragment, "gpuProgram::Compile Vert Error", kBadVertex},
      {kGoodVertex, kBadFragment, "gpuProgram::Compile Frag Error", kBadFragment},
      {kBadVertex, kBadFragment, "gpuProgram::Compile Vert Error", kBadVertex},
      {kGoodVertex, kUnlinkableFragment, "gpuProgram::Link Error", nullptr},
  };
  // Each row gets its own stream and program, so the output and handle of one row cannot leak into
  // the next.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error ? row.error : "good");
    std::ostringstream out;
    DiagRedirect capture(out);
    gpuProgram program;
    // thrown() turns what Compile raises into its message, or "<nothing thrown>" when Compile
    // returns normally.
    const std::string message = thrown([&] { program.Compile(row.vertex, row.fragment); });
    if (row.error == nullptr) {
      EXPECT_EQ(message, "<nothing thrown>");
      EXPECT_NE(program.handle(), 0u);
      continue;
    }
    EXPECT_EQ(message, row.error);
    EXPECT_EQ(program.handle(), 0u);
    const std::string printed = out.str();
    EXPECT_NE(printed.find("InfoLog:\n"), std::string::npos) << printed;
    // The error text is the last thing printed, after the info log and, for a compile failure, the
    // stage's source.
    EXPECT_TRUE(printed.ends_with(row.error)) << printed;
    if (row.printedSource != nullptr) {
      // Checks the order: the failing stage's source framed by newlines, directly followed by the
      // error message.
      EXPECT_NE(printed.find(std::string("\n") + row.printedSource + "\n" + row.error), std::string::npos) << printed;
    }
  }
}

// The thrown message names only the vertex failure, yet both logs are printed, so the fragment
// stage was compiled too.
TEST_F(GpuProgramTest, BothStagesAreCompiledBeforeTheFirstFailureIsReported) {
  std::ostringstream out;
  DiagRedirect capture(out);
  gpuProgram program;
  EXPECT_EQ(thrown([&] { program.Compile(kBadVertex, kBadFragment); }), "gpuProgram::Compile Vert Error");
  EXPECT_NE(out.str().find("undefinedVertexThing"), std::string::npos);
  EXPECT_NE(out.str().find("undefinedFragmentThing"), std::string::npos) << "the fragment log is printed too";
}

TEST_F(GpuProgramTest, AFailedCompileReplacesAWorkingProgram) {
  std::ostringstream out;
  DiagRedirect capture(out);
  gpuProgram program;
  program.Compile(kGoodVertex, kGoodFragment);
  EXPECT_EQ(thrown([&] { program.Compile(kGoodVertex, kBadFragment); }), "gpuProgram::Compile Frag Error");
  // A handle of 0 after the throw shows the earlier linked program does not survive the failed
  // recompile.
  EXPECT_EQ(program.handle(), 0u);
}

TEST_F(GpuProgramTest, UniformsByNameAndTheUnknownUniformMessage) {
  gpuProgram program;
  program.setSources(kGoodVertex, kGoodFragment);
  program.Compile();
  program.bind();
  std::ostringstream out;
  {
    // Scoped so the redirect ends before the stream is compared below.
    DiagRedirect capture(out);
    program.setUniformFloat("Level", 0.75f);
    EXPECT_EQ(out.str(), "");
    // Both setters print the same message for an unknown name, once each, as the comparison below
    // expects.
    program.setUniformFloat("Nope", 1.0f);
    program.setUniformInt("Nope", 1);
  }
  EXPECT_EQ(out.str(), "No such uniform named \"Nope\"\nNo such uniform named \"Nope\"\n");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "location -1 is ignored by GL";
  GLfloat level = 0;
  // Reads the value back from GL, so the setter is checked at the driver and not only inside
  // gpuProgram.
  glext::glGetUniformfvARB(program.handle(), program.uniformLocation("Level"), &level);
  EXPECT_EQ(level, 0.75f);
  program.unbind();
}

TEST_F(GpuProgramTest, LoadSourcesReportsTheFragmentFileAndLeavesAMissingOneAbsent) {
  const TempDir dir;
  const std::string vertexFile = dir.file("program.vert");
  const std::string fragmentFile = dir.file("program.frag");
  std::ofstream(vertexFile, std::ios::binary) << kGoodVertex;
  std::ofstream(fragmentFile, std::ios::binary) << kGoodFragment;
  const std::string missing = dir.file("missing.frag");

  gpuProgram program;
  // The vertex file is missing, yet the call returns true; the vertex source stays unset, so
  // Compile refuses with no sources.
  EXPECT_TRUE(program.loadSources(missing.c_str(), fragmentFile.c_str()));
  EXPECT_FALSE(program.vertexSource().has_value());
  EXPECT_EQ(program.fragmentSource(), kGoodFragment);
  EXPECT_EQ(thrown([&] { program.Compile(); }), "gpuProgram: no sources set");

  // Now the fragment file is missing: false is returned, while the vertex source from the good
  // file is kept.
  EXPECT_FALSE(program.loadSources(vertexFile.c_str(), missing.c_str()));
  EXPECT_EQ(program.vertexSource(), kGoodVertex);

  EXPECT_TRUE(program.loadSources(vertexFile.c_str(), fragmentFile.c_str()));
  program.Compile();
  EXPECT_NE(program.handle(), 0u);
}

}  // namespace

// The free getUniformLocation must agree with the member lookup and print the same unknown-name
// message.
TEST_F(GpuProgramTest, TheFreeUniformLookupReportsAMissingNameAndChecksForGlErrors) {
  gpuProgram program;
  program.Compile(kGoodVertex, kGoodFragment);
  std::ostringstream out;
  {
    DiagRedirect capture(out);
    EXPECT_EQ(getUniformLocation(program.handle(), "Level"), program.uniformLocation("Level"));
    EXPECT_NE(getUniformLocation(program.handle(), "Level"), -1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(getUniformLocation(program.handle(), "Nope"), -1);
    EXPECT_EQ(out.str(), "No such uniform named \"Nope\"\n");
    // Not a program object: GL reports an error, and the check raises it.
    const std::string message = thrown([] { getUniformLocation(0x7fff, "Level"); });
    EXPECT_NE(message.find("glError in file"), std::string::npos) << message;
  }
}

}  // namespace quorel
