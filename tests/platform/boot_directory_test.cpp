// /boot paths land in the chosen directory and never outside it.
#include <gtest/gtest.h>

#include "platform/control/BootDirectory.h"

namespace {

// Feeds a table of paths to platform::ResolvePath while a boot directory is set, and one /boot
// path while none is. The fixture sets the directory before each case and clears it afterwards,
// because it is global state that later tests would otherwise inherit.
struct PathCase {
  const char* path;
  std::optional<std::string> local;
};

class ResolvePathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override { platform::SetBootDirectory("/tmp/boot-here"); }
  void TearDown() override { platform::ClearBootDirectory(); }
};

TEST_P(ResolvePathTest, MapsBootPathsIntoTheBootDirectory) {
  EXPECT_EQ(platform::ResolvePath(GetParam().path), GetParam().local) << GetParam().path;
}

// Surplus ".." steps stop at the boot directory: in /boot/home/../../../etc the first cancels
// home, the other two have nothing left to cancel, and etc remains. /bootstrap shows that the
// prefix has to end at a path separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePathTest,
    ::testing::Values(PathCase{"/boot/home/intelli.log", "/tmp/boot-here/home/intelli.log"},
                      PathCase{"/boot", "/tmp/boot-here"}, PathCase{"/boot/", "/tmp/boot-here"},
                      PathCase{"/boot/home/../x", "/tmp/boot-here/x"},
                      PathCase{"/boot/../etc/passwd", "/tmp/boot-here/etc/passwd"},
                      PathCase{"/boot/home/../../../etc", "/tmp/boot-here/etc"},
                      PathCase{"/bootstrap", "/bootstrap"},
                      PathCase{"/usr/bin/env", "/usr/bin/env"},
                      PathCase{"relative/path", "relative/path"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ResolvePath, BootPathsDoNotResolveWithoutABootDirectory) {
  platform::ClearBootDirectory();
  EXPECT_EQ(platform::ResolvePath("/boot/home/intelli.log"), std::nullopt);
  EXPECT_EQ(platform::ResolvePath("/tmp/x"), "/tmp/x");
}

}  // namespace
