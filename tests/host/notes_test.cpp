// What the host says besides its errors obeys -q and -v: notes and warnings unless quiet, details
// only when verbose, each one whole line.
#include "notes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One verbosity with the exact text it should leave on standard error; an empty string means
// nothing at all may be written.
struct VerbosityCase {
  const char* name;
  Verbosity verbosity;
  std::string said;
};

class NotesTest : public ::testing::TestWithParam<VerbosityCase> {};

TEST_P(NotesTest, SaysWhatTheVerbosityAsksFor) {
  // The level is set outside the capture and holds beyond this test, so it has to be put back
  // afterwards.
  notes::SetVerbosity(GetParam().verbosity);
  ::testing::internal::CaptureStderr();
  // One message of each kind goes out whatever the level, so the comparison shows what is dropped
  // as well as what is kept.
  notes::Note("a note");
  notes::Warning("a warning");
  notes::Detail("a detail");
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Back to kNormal before the comparison, so the next case or test does not inherit this level.
  notes::SetVerbosity(Verbosity::kNormal);
  EXPECT_EQ(said, GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(Verbosities, NotesTest,
                         ::testing::Values(VerbosityCase{"Quiet", Verbosity::kQuiet, ""},
                                           VerbosityCase{"Normal", Verbosity::kNormal,
                                                         "input_server: a note\n"
                                                         "input_server: warning: a warning\n"},
                                           VerbosityCase{"Verbose", Verbosity::kVerbose,
                                                         "input_server: a note\n"
                                                         "input_server: warning: a warning\n"
                                                         "input_server: a detail\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
