/*
 * Checks File against real files in a temporary directory that the fixture creates before each
 * test and removes after it. Several tests replace or delete the path while a stream is open, to
 * separate what the open stream delivers from what the path reports. Others check that open
 * refuses anything but regular files and that readAll respects its size bound, with LogCapture
 * recording the warnings.
 */
#include "LogCapture.h"

#include <OxUtils/File.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using OxUtils::ByteArray;
using OxUtils::File;

namespace fs = std::filesystem;

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("OxUtilsFileTest-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    // Links are removed themselves and not followed, so the symbolic link and the FIFO made by
    // tests go away with the directory.
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& content)
    {
        const auto path = (m_dir / name).string();
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file before the caller gets the path.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static ByteArray bytes(const std::string& text) { return ByteArray(text.begin(), text.end()); }

    fs::path m_dir;
};

TEST_F(FileTest, ReadsWholeFileFromTheBeginning)
{
    // The explicit length keeps the zero byte and what follows it; without it the text would end
    // after "ab".
    File file(write("data.bin", std::string("ab\0cd", 5)));
    ASSERT_TRUE(file.open(std::ios::in | std::ios::binary));
    EXPECT_EQ(file.readAll(), bytes(std::string("ab\0cd", 5)));
    // A second read starts over rather than at the end.
    EXPECT_EQ(file.readAll(), bytes(std::string("ab\0cd", 5)));
}

TEST_F(FileTest, EmptyOrClosedFileReadsNothing)
{
    File empty(write("empty.bin", ""));
    ASSERT_TRUE(empty.open(std::ios::in | std::ios::binary));
    EXPECT_TRUE(empty.readAll().empty());

    File closed(write("closed.bin", "content"));
    EXPECT_TRUE(closed.readAll().empty());
}

TEST_F(FileTest, OpenFailsForMissingFile)
{
    File file((m_dir / "missing.bin").string());
    EXPECT_FALSE(file.open(std::ios::in | std::ios::binary));
    EXPECT_TRUE(file.readAll().empty());
}

TEST_F(FileTest, OpenFailsForADirectory)
{
    // The trailing slash is tried as well, since it is another spelling of the same directory.
    for (const auto& path : {m_dir.string(), m_dir.string() + "/"}) {
        File file(path);
        EXPECT_FALSE(file.open(std::ios::in | std::ios::binary)) << path;
        EXPECT_TRUE(file.readAll().empty()) << path;
    }
}

TEST_F(FileTest, ReopeningSwitchesToTheNewContent)
{
    const auto path = write("reopen.bin", "first");
    File file(path);
    ASSERT_TRUE(file.open(std::ios::in | std::ios::binary));
    write("reopen.bin.new", "second");
    // The rename puts a new file at the path while the first stream still holds the old one, so
    // only a real second open can deliver "second".
    fs::rename(m_dir / "reopen.bin.new", path);
    ASSERT_TRUE(file.open(std::ios::in | std::ios::binary));
    EXPECT_EQ(file.readAll(), bytes("second"));
}

TEST_F(FileTest, ExistsOnlyForRegularFiles)
{
    EXPECT_TRUE(File(write("present.bin", "x")).exists());
    EXPECT_FALSE(File(m_dir.string()).exists());
    EXPECT_FALSE(File((m_dir / "absent.bin").string()).exists());

    // The link points to a regular file and counts as one, so the check follows links.
    fs::create_symlink(m_dir / "present.bin", m_dir / "link.bin");
    EXPECT_TRUE(File((m_dir / "link.bin").string()).exists());
}

TEST_F(FileTest, ShortReadReturnsOnlyTheBytesReadAndWarns)
{
    // The open stream keeps the old, short file while the path now reports a longer one.
    const auto path = write("short.bin", "abc");
    File file(path);
    ASSERT_TRUE(file.open(std::ios::in | std::ios::binary));
    write("long.bin", "0123456789");
    // From here the path reports 10 bytes, while the open stream can give only the 3 bytes of
    // "abc".
    fs::rename(m_dir / "long.bin", path);

    LogCapture log;
    EXPECT_EQ(file.readAll(), bytes("abc"));
    EXPECT_NE(log.text().find("[warning] [OxUtils::File::readAll] Short read of"), std::string::npos)
        << log.text();
}

TEST_F(FileTest, UnknownSizeReadsToTheEnd)
{
    const auto path = write("unlinked.bin", "still readable");
    File file(path);
    ASSERT_TRUE(file.open(std::ios::in | std::ios::binary));
    // On Linux an open file stays readable after its name is gone, but its size can no longer be
    // found through the path.
    fs::remove(path);
    EXPECT_EQ(file.readAll(), bytes("still readable"));
}

TEST_F(FileTest, DevicesAndFifosAreRefusedWithAWarning)
{
    // Opening the FIFO would wait for a writer forever; reading the device would never end.
    const auto fifo = (m_dir / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        LogCapture log;
        File file(path);
        EXPECT_FALSE(file.open(std::ios::in | std::ios::binary)) << path;
        EXPECT_TRUE(file.readAll().empty()) << path;
        EXPECT_NE(log.text().find("[warning] [OxUtils::File::open] " + path + " is not a regular file"),
                  std::string::npos)
            << log.text();
    }
}

TEST_F(FileTest, AFileBeyondTheBoundIsNotRead)
{
    // Sparse: no disk space and no time is spent on it, and readAll must not allocate it.
    const auto path = write("huge.bin", "");
    // One byte past the bound, the smallest size that must be refused.
    fs::resize_file(path, File::MaxReadSize + 1);
    File file(path);
    ASSERT_TRUE(file.open(std::ios::in | std::ios::binary));
    LogCapture log;
    EXPECT_TRUE(file.readAll().empty());
    EXPECT_NE(log.text().find("[warning] [OxUtils::File::readAll] " + path + " is larger than"),
              std::string::npos)
        << log.text();
}
