/*
 * Checks executablePath against the /proc/self/exe link: the length it returns, the bytes it
 * writes and the directory length it reports, with no buffer, a large enough one and one that is a
 * byte short.
 */
#include <OxUtils/ExecutablePath.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using OxUtils::executablePath;

namespace {

std::string expectedPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

TEST(ExecutablePath, NullBufferReturnsNeededLength)
{
    std::int32_t directoryLength = -7;
    EXPECT_EQ(executablePath(nullptr, 0, &directoryLength), static_cast<std::int32_t>(expectedPath().size()));
    // The odd starting value shows that a call that only asks for the length leaves this output
    // alone.
    EXPECT_EQ(directoryLength, -7);
}

TEST(ExecutablePath, WritesPathAndDirectoryLength)
{
    const std::string expected = expectedPath();
    std::vector<char> buffer(expected.size() + 1, 'x');
    std::int32_t directoryLength = -1;
    const std::int32_t length = executablePath(buffer.data(), buffer.size(), &directoryLength);
    ASSERT_EQ(length, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(std::string(buffer.data()), expected);
    // The index of the last slash equals the directory's length without that slash: 8 for
    // "/opt/app/tool".
    EXPECT_EQ(directoryLength, static_cast<std::int32_t>(expected.rfind('/')));
}

TEST(ExecutablePath, TooSmallBufferIsLeftUntouched)
{
    const std::string expected = expectedPath();
    // Room for the path but not its terminating zero.
    std::vector<char> buffer(expected.size(), 'x');
    EXPECT_EQ(executablePath(buffer.data(), buffer.size()), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(expected.size(), 'x'));
}
