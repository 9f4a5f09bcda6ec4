/*
 * Checks how Dir stores a path, finds its parent and resolves file names against it. Paths are
 * compared as text with forward slashes, and LogCapture is used where a missing parent has to be
 * reported. The last tests take their expected values from the running process, namely its working
 * directory and its executable.
 */
#include "LogCapture.h"

#include <OxUtils/Dir.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

using OxUtils::Dir;

struct DirCase
{
    const char* given;
    const char* held;
    const char* parent;
};

class DirNormalisation : public ::testing::TestWithParam<DirCase>
{
};

TEST_P(DirNormalisation, HoldsPathWithoutTrailingSeparatorAndFindsParent)
{
    const Dir dir(GetParam().given);
    EXPECT_EQ(dir.toString(), GetParam().held);
    EXPECT_EQ(dir.parent().toString(), GetParam().parent);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirNormalisation,
                         ::testing::Values(DirCase{"/media/", "/media", "/"},
                                           DirCase{"/media/stereo", "/media/stereo", "/media"},
                                           DirCase{"/", "/", "/"},
                                           DirCase{"media/stereo/", "media/stereo", "media"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "/media/" becomes "Path_media_" and "/" becomes "Path_".
                             std::string name;
                             for (const char* c = info.param.given; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return "Path" + name;
                         });

TEST(Dir, SingleRelativeComponentHasNoParent)
{
    LogCapture log;
    const Dir parent = Dir("media").parent();
    EXPECT_TRUE(parent.isEmpty());
    EXPECT_NE(log.text().find("[critical] [OxUtils::Dir::parent] Parent path not found for media"),
              std::string::npos)
        << log.text();
}

TEST(Dir, ParentLogNamesPathWithForwardSlashes)
{
    LogCapture log;
    // No parent is expected here, so the backslash does not split the path, although the message
    // shows it as a forward slash.
    Dir(R"(media\stereo)").parent();
    EXPECT_NE(log.text().find("Parent path not found for media/stereo"), std::string::npos) << log.text();
}

TEST(Dir, ConstructsFromFileSystemPath)
{
    EXPECT_EQ(Dir(std::filesystem::path("/srv/media/")).toString(), "/srv/media");
}

TEST(Dir, AbsoluteFilePathResolvesDotComponentsAndEndsWithoutSeparator)
{
    // In the first row ".." drops "models" and "." vanishes, which leaves
    // "/srv/media/images/left.png". Going up twice from "/a" stops at the root.
    const struct
    {
        const char* dir;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/srv/media/models", "../images/./left.png", "/srv/media/images/left.png"},
        {"/a/b", "..", "/a"},
        {"/a/b", "", "/a/b"},
        {"/a/b", ".", "/a/b"},
        {"/a/b", "c/", "/a/b/c"},
        {"/a", "../..", "/"},
        {"/", "", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dir(c.dir).absoluteFilePath(c.name), c.expected) << c.dir << " + " << c.name;
}

TEST(Dir, AbsoluteFilePathOfEmptyDirIsRelativeToWorkingDirectory)
{
    const auto expected = (std::filesystem::current_path() / "config.json").generic_string();
    EXPECT_EQ(Dir().absoluteFilePath("config.json"), expected);
}

TEST(Dir, ApplicationDirHoldsTheExecutable)
{
    // On Linux this link names the running executable, which gives an expected value that does not
    // come from Dir.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const Dir dir = Dir::applicationDir();
    EXPECT_EQ(dir.path(), exe.parent_path());
    EXPECT_EQ(dir.parent().absoluteFilePath("assets"),
              (exe.parent_path().parent_path() / "assets").generic_string());
}
