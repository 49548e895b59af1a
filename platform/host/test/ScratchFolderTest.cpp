// The test's own folder: there while the ScratchFolder lives, a new one each time, and gone with
// all it holds once it is destroyed; a link in it is removed, never followed.
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Looks at the name itself through symlink_status, so a link to a folder is not a folder here; any
// error gives a status that is no folder, so the result is false.
bool isFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

// A dangling link counts as existing here, and a missing path gives false instead of throwing.
bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Both folders share the "<suite>.<test>." start, so only the characters mkdtemp fills in keep
// their paths apart; the default kOwner reach does no chmod, so the mode is the 0700 that mkdtemp
// gives.
TEST(ScratchFolderTest, IsANewFolderOfTheOwnerAloneWhileItLives) {
    const ScratchFolder first;
    const ScratchFolder second;
    EXPECT_NE(first.path(), second.path());
    for (const ScratchFolder* folder : {&first, &second}) {
        EXPECT_TRUE(fs::path(folder->path()).is_absolute()) << folder->path();
        EXPECT_NE(folder->path().back(), '/');
        ASSERT_TRUE(isFolder(folder->path())) << folder->path();
        struct stat status {};
        ASSERT_EQ(::stat(folder->path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder->path();
        EXPECT_NE(folder->path().find("ScratchFolderTest.IsANewFolderOfTheOwnerAloneWhileItLives."),
                  std::string::npos)
            << folder->path();
        EXPECT_EQ(folder->pathOf("a"), folder->path() + "/a");
    }
}

TEST(ScratchFolderTest, IsRemovedWithAllItHoldsWithoutFollowingALink) {
    const ScratchFolder outside;  // what the links point at, which stays
    const std::string kept = outside.pathOf("kept");
    fs::create_directory(kept);
    std::ofstream(kept + "/file") << "stays";
    std::ofstream(outside.pathOf("file")) << "stays";

    // Made inside `outside`, so the inner folder is gone by then even if this test fails before
    // the reset.
    auto folder = std::make_unique<ScratchFolder>(outside.path(), "inner.");
    const std::string path = folder->path();
    ASSERT_TRUE(isFolder(path));
    fs::create_directories(folder->pathOf("a/b/c"));
    std::ofstream(folder->pathOf("a/b/c/deep")) << "gone";
    std::ofstream(folder->pathOf("top")) << "gone";
    // A link to a folder, one to a file and a dangling one: removal must take each link away
    // without touching its target.
    fs::create_directory_symlink(kept, folder->pathOf("a/linked-folder"));
    fs::create_symlink(outside.pathOf("file"), folder->pathOf("linked-file"));
    fs::create_symlink(outside.pathOf("nothing"), folder->pathOf("dangling"));
    // Shows the folder link resolves before removal, so a kept file afterwards means the link was
    // not followed.
    ASSERT_TRUE(exists(folder->pathOf("a/linked-folder/file")));

    // Destroys the inner folder now, while `outside` and the link targets still live.
    folder.reset();

    EXPECT_FALSE(exists(path)) << path << " is left";
    EXPECT_TRUE(exists(kept + "/file")) << "the link to a folder was followed";
    EXPECT_TRUE(exists(outside.pathOf("file"))) << "the link to a file was followed";
}

}  // namespace
