// The content root is found from where the program is: the installed data
// folder beside bin/, else the build tree's content folder, else nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/content_root.h"

namespace {

namespace fs = std::filesystem;

TEST(ContentRoot, IsTheInstalledDataFolderElseTheBuildsContentFolder) {
  struct Case {
    const char* what;
    std::vector<const char*> folders;  // made under a fresh top folder
    const char* found;                 // relative to it; "" for none
  } cases[] = {
      {"installed", {"bin", "share/haulway/levels"}, "share/haulway"},
      {"a build tree", {"app", "content/levels"}, "content"},
      {"both: the installed one", {"bin", "share/haulway/levels", "content/levels"}, "share/haulway"},
      {"content without levels is none", {"bin", "share/haulway/sounds", "content"}, ""},
      {"nothing", {"bin"}, ""},
  };
  const fs::path top = fs::temp_directory_path() / ("haulway_root_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(top);
    for (const char* folder : c.folders) fs::create_directories(top / folder);
    const fs::path exe = top / c.folders.front() / "haulway";
    const fs::path found = engine::FindContentRoot(exe);
    if (*c.found)
      EXPECT_EQ(found, (top / c.found).lexically_normal());
    else
      EXPECT_TRUE(found.empty()) << found;
  }
  fs::remove_all(top);
}

TEST(ContentRoot, OfTheRunningTestIsTheBuildsContentFolder) {
  EXPECT_EQ(engine::ContentRoot(), fs::path(HAULWAY_BUILD_DIR "/content").lexically_normal());
}

}  // namespace
