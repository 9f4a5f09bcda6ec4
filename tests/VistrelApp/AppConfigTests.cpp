/*
 * Checks how the JSON configuration is read, parsed and rewritten. Parsing tests hand JSON text
 * straight to parseAppConfig, and the two mapping tables compare both the parsed entries and the
 * warnings. The file tests share a fixture with a temporary directory: they load through
 * readConfigFile, change the root folder through rewriteRootFolder, then inspect the bytes on
 * disk. A fixture derived from it puts something unreadable at the same path, notes its state in
 * SetUp and compares that state after the call under test.
 */
#include "FifoWriter.h"
#include "WarningCapture.h"

#include <app/AppConfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tvk::qt::AppConfig;
using tvk::qt::CameraAction;
using tvk::qt::CameraMapping;
using tvk::qt::ConfigFileRead;
using tvk::qt::ConfigKeyMapping;
using tvk::qt::ConfigRewrite;
using tvk::qt::parseAppConfig;

using shelltest::WarningCapture;

// Stands for a file that was found; the missing file is an empty optional, which the first test
// passes directly.
AppConfig parse(const char* json)
{
    return parseAppConfig(QByteArray(json));
}

TEST(AppConfig, NoFileAndNonObjectsKeepTheProgramDefaults)
{
    // An empty optional means that there was no file. The others are content without a usable
    // object: nothing at all, an array and an object that is cut off.
    for (const std::optional<QByteArray>& content :
         {std::optional<QByteArray>(), std::optional<QByteArray>(""), std::optional<QByteArray>("[1, 2]"),
          std::optional<QByteArray>("{\"background_color\": ")}) {
        const AppConfig config = parseAppConfig(content);
        EXPECT_FALSE(config.read);
        EXPECT_EQ(config.backgroundColor, glm::vec4(0.3f, 0.3f, 0.3f, 1.0f));
        EXPECT_EQ(config.slowSeekOffset, 1.0);
        EXPECT_EQ(config.fastSeekOffset, 10.0);
        EXPECT_FALSE(config.rootFolder.has_value());
    }
}

TEST(AppConfig, AnEmptyObjectGivesTheFileDefaults)
{
    // A readable object without keys has defaults of its own, unlike a missing file: black in
    // place of grey, a slow seek offset of 10 in place of 1, and the home directory as root
    // folder.
    const AppConfig config = parse("{}");
    EXPECT_TRUE(config.read);
    EXPECT_EQ(config.backgroundColor, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(config.slowSeekOffset, 10.0);
    EXPECT_EQ(config.fastSeekOffset, 10.0);
    EXPECT_EQ(config.sideBySideThreshold, 3.0f);
    EXPECT_EQ(config.topBottomThreshold, 0.5f);
    EXPECT_FALSE(config.autoplay);
    EXPECT_EQ(config.rootFolder, QDir::homePath());
    EXPECT_TRUE(config.keyMappings.empty());
    EXPECT_TRUE(config.cameraMappings.empty());
}

TEST(AppConfig, ValuesAreRead)
{
    const AppConfig config = parse(R"({
        "background_color": "#336699",
        "root_folder": "/srv/media",
        "stereo_suffixes": {"side_by_side": ["_sbs", "_LR"], "top_bottom": ["_tb"], "stretch": ["_str"]},
        "aspect_ratio_autodetect_thresholds": {"side_by_side": 2.5, "top_bottom": 0.75},
        "video_seek_offset_seconds_slow": 2,
        "video_seek_offset_seconds_fast": 30,
        "autoplay_video": true})");
    // Each pair of hex digits is scaled to the range 0 to 1, so 0x33, which is 51, becomes 0.2.
    // The tolerance allows for rounding in the float division.
    EXPECT_NEAR(config.backgroundColor.r, 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(config.backgroundColor.g, 0x66 / 255.0f, 1e-6f);
    EXPECT_NEAR(config.backgroundColor.b, 0x99 / 255.0f, 1e-6f);
    EXPECT_EQ(config.backgroundColor.a, 1.0f);
    EXPECT_EQ(config.rootFolder, QString("/srv/media"));
    EXPECT_EQ(config.sideBySideSuffixes, QStringList({"_sbs", "_LR"}));
    EXPECT_EQ(config.topBottomSuffixes, QStringList({"_tb"}));
    EXPECT_EQ(config.stretchSuffixes, QStringList({"_str"}));
    EXPECT_EQ(config.sideBySideThreshold, 2.5f);
    EXPECT_EQ(config.topBottomThreshold, 0.75f);
    EXPECT_EQ(config.slowSeekOffset, 2.0);
    EXPECT_EQ(config.fastSeekOffset, 30.0);
    EXPECT_TRUE(config.autoplay);
}

TEST(AppConfig, AnEmptyRootFolderIsTheHomeDirectory)
{
    EXPECT_EQ(parse(R"({"root_folder": ""})").rootFolder, QDir::homePath());
}

struct KeyCase
{
    const char* name;
    // Pasted between the brackets of the "key_mappings" array, so it may hold several objects
    // separated by commas.
    const char* entry;
    std::vector<ConfigKeyMapping> expected;
    const char* warning; // nullptr: none expected
};

class KeyMappings : public testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyMappings, AreParsed)
{
    const KeyCase& c = GetParam();
    // Has to exist before parse runs, since the messages appear during parsing.
    WarningCapture warnings;
    const AppConfig config = parse((std::string(R"({"key_mappings": [)") + c.entry + "]}").c_str());
    EXPECT_EQ(config.keyMappings, c.expected);
    if (c.warning) {
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning;
    }
}

// Plain int values, so that control | shift is an int as well; combining the enumerators
// themselves would give Qt's flags type.
const int control = Qt::ControlModifier;
const int shift = Qt::ShiftModifier;

// An unknown key or action, or a missing one, drops its entry but not its neighbours, whereas an
// unknown modifier drops only itself. Numbered actions have limits: folder_0, item_1 and item_10
// are taken, but item_0 is refused. The text searched for can also be a success message, such as
// "Registered key".
INSTANTIATE_TEST_SUITE_P(
    AppConfig, KeyMappings,
    testing::Values(
        KeyCase{"QtKeyName",
                R"({"key": "Key_N", "action": "next_item"})",
                {{Qt::Key_N, 0, "next_item"}},
                "Registered key"},
        KeyCase{"BareLetterRefused", R"({"key": "N", "action": "next_item"})", {}, "No such key"},
        KeyCase{"ModifiersInAnyCase",
                R"({"key": "Key_F5", "action": "switch_eyes", "modifiers": ["Control", "SHIFT"]})",
                {{Qt::Key_F5, control | shift, "switch_eyes"}},
                nullptr},
        KeyCase{
            "ActionsAreCaseSensitive", R"({"key": "Key_N", "action": "Next_Item"})", {}, "No such action"},
        KeyCase{"UnknownModifierIsDropped",
                R"({"key": "Key_1", "action": "item_1", "modifiers": ["hyper", "alt"]})",
                {{Qt::Key_1, int(Qt::AltModifier), "item_1"}},
                "No such modifier"},
        KeyCase{"MissingKey", R"({"action": "next_item"})", {}, "Invalid Key Mapping entry"},
        KeyCase{"MissingAction", R"({"key": "Key_N"})", {}, "Invalid Key Mapping entry"},
        KeyCase{"NumberedActions",
                R"({"key": "Key_0", "action": "folder_0"}, {"key": "Key_9", "action": "item_10"},
                                       {"key": "Key_8", "action": "item_0"})",
                {{Qt::Key_0, 0, "folder_0"}, {Qt::Key_9, 0, "item_10"}},
                "No such action"},
        KeyCase{"InvalidEntriesKeepTheValidOnes",
                R"({"key": "Key_A", "action": "nope"}, {"key": "Key_B", "action": "prev_folder"})",
                {{Qt::Key_B, 0, "prev_folder"}},
                "No such action"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct CameraCase
{
    const char* name;
    const char* entries;
    // The buttons are compared as a list, followed by the modifier bits and the action.
    std::vector<CameraMapping> expected;
    // May be null, and then the messages are not examined.
    const char* warning;
};

class CameraMappings : public testing::TestWithParam<CameraCase>
{
};

TEST_P(CameraMappings, AreParsed)
{
    const CameraCase& c = GetParam();
    WarningCapture warnings;
    const AppConfig config =
        parse((std::string(R"({"camera_controls_mapping": [)") + c.entries + "]}").c_str());
    EXPECT_EQ(config.cameraMappings, c.expected);
    if (c.warning) {
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning;
    }
}

// A "buttons" list takes precedence over a single "button". Unknown names are dropped from the
// list, and the entry survives as long as one valid button remains: "LeftButton" with "Thumb" maps
// the left button alone, while "Thumb" by itself gives no mapping.
INSTANTIATE_TEST_SUITE_P(
    AppConfig, CameraMappings,
    testing::Values(
        CameraCase{"SingleButton",
                   R"({"button": "MiddleButton", "action": "translation", "modifiers": ["shift"]})",
                   {{{Qt::MiddleButton}, shift, CameraAction::translation}},
                   "Registered buttons"},
        CameraCase{
            "ButtonsWinOverButton",
            R"({"button": "MiddleButton", "buttons": ["LeftButton", "RightButton"], "action": "rotateAroundCenter"})",
            {{{Qt::LeftButton, Qt::RightButton}, 0, CameraAction::rotateAroundCenter}},
            nullptr},
        CameraCase{"UnknownButtonsAreDroppedFromAList",
                   R"({"buttons": ["LeftButton", "Thumb"], "action": "rotateAroundCursor"})",
                   {{{Qt::LeftButton}, 0, CameraAction::rotateAroundCursor}},
                   "No such button"},
        CameraCase{"NoValidButton",
                   R"({"buttons": ["Thumb"], "action": "translation"})",
                   {},
                   "Invalid Camera Mapping entry - no valid buttons"},
        CameraCase{
            "UnknownSingleButton", R"({"button": "Thumb", "action": "translation"})", {}, "No such button"},
        CameraCase{"MissingButton",
                   R"({"action": "translation"})",
                   {},
                   "Invalid Camera Mapping entry - missing button or buttons"},
        CameraCase{"MissingAction",
                   R"({"button": "LeftButton"})",
                   {},
                   "Invalid Camera Mapping entry - missing action"},
        CameraCase{"ActionsAreCaseSensitive",
                   R"({"button": "LeftButton", "action": "Translation"})",
                   {},
                   "No such action"}),
    [](const testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

TEST(AppConfig, DefaultCameraMappingsInOrder)
{
    const std::vector<CameraMapping> expected = {
        {{Qt::LeftButton, Qt::RightButton}, 0, CameraAction::rotateAroundCenter},
        {{Qt::LeftButton}, 0, CameraAction::rotateAroundCursor},
        {{Qt::MiddleButton}, 0, CameraAction::translation}};
    // Comparing vectors also checks the order, in which the mapping for both buttons comes before
    // the one for the left button alone.
    EXPECT_EQ(tvk::qt::defaultCameraMappings(), expected);
}

// A folder with an optional "config.json".
class ConfigRewriteTest : public testing::Test
{
protected:
    QString path() const { return m_dir.filePath("config.json"); }
    // Returns void because ASSERT_TRUE leaves a function with a plain return. The file is closed
    // on leaving, so the content is on disk for the next call.
    void write(const QByteArray& content)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that cannot be opened and an empty one give the same result, so a test that must tell
    // them apart has to check existence itself.
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each test gets a fresh directory, which is deleted with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(ConfigRewriteTest, OtherKeysStayInAlphabeticalOrder)
{
    // The keys are out of order on purpose. QJsonObject keeps its keys sorted, so the rewritten
    // file has "background_color" first and "video_seek_offset_seconds_fast" last.
    write(R"({"video_seek_offset_seconds_fast": 20, "background_color": "#101010", "root_folder": "/old"})");
    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::Written);
    const QByteArray written = read();
    const QJsonObject json = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(json.value("root_folder").toString(), "/new/media");
    EXPECT_EQ(json.value("background_color").toString(), "#101010");
    EXPECT_EQ(json.value("video_seek_offset_seconds_fast").toInt(), 20);
    EXPECT_LT(written.indexOf("background_color"), written.indexOf("root_folder"));
    EXPECT_LT(written.indexOf("root_folder"), written.indexOf("video_seek_offset_seconds_fast"));
    // Four spaces after a line break are what Qt's indented form puts before a top-level key.
    EXPECT_TRUE(written.contains("\n    \"root_folder\"")) << "indented form";
}

TEST_F(ConfigRewriteTest, NoFileIsCreated)
{
    // A missing file is a result of its own, and the rewrite must not create one that holds only
    // the root folder.
    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::NoFile);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ConfigRewriteTest, AFileThatIsNoObjectIsLeftAlone)
{
    // The empty file belongs here and not with the missing one: it exists, so the result is
    // NotAnObject.
    for (const QByteArray& content : {QByteArray("[\"a\"]"), QByteArray("{ broken"), QByteArray("")}) {
        write(content);
        WarningCapture warnings;
        EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::NotAnObject);
        EXPECT_EQ(read(), content);
        EXPECT_TRUE(warnings.contains("does not hold a JSON object"));
    }
}

TEST_F(ConfigRewriteTest, AFailedWriteIsReportedAndKeepsTheFile)
{
    const QByteArray original = R"({"root_folder": "/old"})";
    write(original);
    WarningCapture warnings;
    // Takes the place of the real save function, so a full disk can be imitated. It follows the
    // same contract: fill in the error text and return false.
    const auto failingWriter = [](const QString&, const QByteArray&, QString* error) {
        *error = "disk full";
        return false;
    };
    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new", failingWriter), ConfigRewrite::WriteFailed);
    EXPECT_EQ(read(), original);
    EXPECT_TRUE(warnings.contains("disk full"));
}

TEST_F(ConfigRewriteTest, AtomicSaveReportsAnUnwritablePlace)
{
    QString error;
    // The folder "missing" does not exist, so no file can be created in it. The second call uses
    // the fixture's own folder and shows that the same function works there.
    EXPECT_FALSE(tvk::qt::saveFileAtomically(m_dir.filePath("missing/config.json"), "{}", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(tvk::qt::saveFileAtomically(path(), "{}", &error));
    EXPECT_EQ(read(), "{}");
}

// Ends the test program when a read runs away (more than 1 GiB more memory, or a minute): a
// reader that takes a link to /dev/zero for a file would otherwise take the machine's memory.
class RunawayGuard
{
public:
    RunawayGuard() : m_thread([this] { watch(); }) {}
    ~RunawayGuard()
    {
        // The flag must be set before the join, or the join would wait for a loop that has no
        // reason to end. The thread sees the flag after at most about one 10 ms sleep.
        m_stop = true;
        m_thread.join();
    }

private:
    static long long residentBytes()
    {
        long long size = 0;
        long long resident = 0;
        // On Linux the first two numbers in this file are the total and the resident size in
        // pages, so the second is multiplied by the page size. If the file cannot be read, the
        // result is 0.
        std::ifstream("/proc/self/statm") >> size >> resident;
        return resident * sysconf(_SC_PAGESIZE);
    }

    void watch()
    {
        using namespace std::chrono_literals;
        // Only growth from this point counts, so memory the test program already holds does not
        // use up the allowance.
        const long long start = residentBytes();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!m_stop) {
            // 1LL << 30 is 1,073,741,824 bytes. The time limit covers a read that blocks without
            // taking memory, as on a FIFO.
            if (residentBytes() - start > (1LL << 30) || std::chrono::steady_clock::now() > deadline) {
                std::fputs("A configuration read ran away; stopped\n", stderr);
                // A thread stuck in a read cannot be stopped from here, so the whole process is
                // ended.
                std::abort();
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    // Declared before m_thread because members are initialized in this order, and the new thread
    // reads the flag at once.
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Things at the place of "config.json" that are no configuration file. Reading one would block
// (a FIFO), never end (a device like /dev/zero) or take a great deal of memory; each is refused
// with one warning, and the root folder's rewrite leaves it as it is.
enum class Unreadable
{
    Fifo,
    // Needs the link to be followed to be recognized: the entry itself is a link, and only its
    // target is a device.
    LinkToDevZero,
    Directory,
    Oversized,
};

struct UnreadableCase
{
    const char* name;
    Unreadable kind;
    // The part of the message that gives the reason, expected from both the read and the rewrite.
    const char* warning;
};

// Found by GoogleTest through the argument's namespace and used in test listings and failures;
// without it the parameter would be printed as raw bytes.
void PrintTo(const UnreadableCase& unreadable, std::ostream* out)
{
    *out << unreadable.name;
}

// Adds the parameter through WithParamInterface because the base is already a test class;
// TestWithParam would bring in a second testing::Test.
class UnreadableConfig : public ConfigRewriteTest, public testing::WithParamInterface<UnreadableCase>
{
protected:
    // Creates the entry first and records its state last, so that the tests compare against what
    // was really there.
    void SetUp() override
    {
        switch (GetParam().kind) {
        case Unreadable::Fifo:
            // With a writer behind it, so that a reader that waits for one gets a JSON object.
            m_fifo = std::make_unique<FifoWriter>(path(), R"({"root_folder": "/from/fifo"})");
            ASSERT_TRUE(m_fifo->made());
            break;
        case Unreadable::LinkToDevZero:
            // The first argument is the target and the second the name of the new link.
            ASSERT_TRUE(QFile::link("/dev/zero", path()));
            break;
        case Unreadable::Directory:
            ASSERT_TRUE(QDir(m_dir.path()).mkdir("config.json"));
            break;
        // The padding alone has the size of the limit, so the 23 bytes of the object put the file
        // over it. JSON allows trailing spaces, so parsing would not fail.
        case Unreadable::Oversized:
            // A JSON object all the same: only its size is wrong.
            write("{\"root_folder\": \"/big\"}" + QByteArray(tvk::qt::maxConfigFileSize, ' '));
            break;
        }
        m_before = kind();
        // Only a regular file is read back, since read() on the FIFO or the device could block or
        // run on without end.
        m_content = m_before.file ? read() : QByteArray();
    }

    // What is at the place of "config.json", the link itself rather than what it names.
    struct Kind
    {
        mode_t type = 0;
        QString linkTarget;
        // Follows a link, unlike type, so it is false for the link to /dev/zero.
        bool file = false;
        // Compares all three members, so a link that points elsewhere counts as a change too.
        bool operator==(const Kind&) const = default;
    };
    Kind kind() const
    {
        struct stat status = {};
        // lstat describes the link and not its target. If nothing is there, the result has type 0,
        // which differs from every kind set up here, so a deleted entry is noticed as well.
        if (::lstat(QFile::encodeName(path()).constData(), &status) != 0)
            return {};
        const QFileInfo info(path());
        // The mask keeps the file type and drops the permission bits, so a mere change of
        // permissions does not count as a replacement.
        return {mode_t(status.st_mode & S_IFMT), info.symLinkTarget(), info.isFile()};
    }

    // Still the same kind of thing (not replaced by a plain file), with the same content.
    void expectLeftAsItIs() const
    {
        EXPECT_TRUE(kind() == m_before) << "replaced";
        if (m_before.file) {
            EXPECT_EQ(read(), m_content);
        }
    }

    // The first member of this class, so it is built before SetUp runs and destroyed after the
    // FIFO writer, and it watches over both.
    RunawayGuard m_guard;
    std::unique_ptr<FifoWriter> m_fifo;
    Kind m_before;
    QByteArray m_content;
};

TEST_P(UnreadableConfig, IsRefusedWithOneWarning)
{
    WarningCapture warnings;
    // Starts out filled to show that a refused read clears the caller's buffer.
    QByteArray content = "left over";
    EXPECT_EQ(tvk::qt::readConfigFile(path(), content), ConfigFileRead::Refused);
    EXPECT_TRUE(content.isEmpty());
    // Both counts are 1: the refusal is reported once, and its reason is given once.
    EXPECT_EQ(warnings.count("Ignoring"), 1);
    EXPECT_EQ(warnings.count(GetParam().warning), 1);
    expectLeftAsItIs();
}

TEST_P(UnreadableConfig, IsNotReplacedByTheRootFolderRewrite)
{
    WarningCapture warnings;
    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::Refused);
    // The rewrite words the refusal in its own way. It says that the file stays as it is, and the
    // remark about configuration defaults, which would not fit a rewrite, must not appear.
    EXPECT_EQ(warnings.count("Not rewriting"), 1);
    EXPECT_EQ(warnings.count(GetParam().warning), 1);
    EXPECT_EQ(warnings.count("the file is left as it is"), 1);
    EXPECT_FALSE(warnings.contains("the configuration defaults apply"));
    expectLeftAsItIs();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableConfig,
    testing::Values(UnreadableCase{"Fifo", Unreadable::Fifo, "not a regular file"},
                    UnreadableCase{"LinkToDevZero", Unreadable::LinkToDevZero, "not a regular file"},
                    UnreadableCase{"Directory", Unreadable::Directory, "not a regular file"},
                    UnreadableCase{"Oversized", Unreadable::Oversized, "larger than"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// A regular file of the largest size taken, and one behind a link: read, and the rewrite writes
// the link's target and keeps the link.
TEST_F(ConfigRewriteTest, ReadsARegularFileUpToTheLimit)
{
    const QByteArray object = R"({"root_folder": "/old"})";
    // The spaces bring the file to exactly maxConfigFileSize bytes, the largest size that must
    // still be read.
    write(object + QByteArray(tvk::qt::maxConfigFileSize - object.size(), ' '));
    QByteArray content;
    EXPECT_EQ(tvk::qt::readConfigFile(path(), content), ConfigFileRead::Read);
    EXPECT_EQ(content.size(), tvk::qt::maxConfigFileSize);
    // A missing file is reported as Missing and not as Refused, so a caller can tell the two
    // apart.
    EXPECT_EQ(tvk::qt::readConfigFile(m_dir.filePath("missing.json"), content), ConfigFileRead::Missing);
}

// A compact "config.json" of `size` bytes, padded with a string to the exact size, whose table of
// numbers alone takes more than the limit when indented, a line for each number.
QByteArray compactConfig(qint64 size)
{
    // 2000 rows of 100 ones make 200,000 numbers. In compact form a row takes 202 bytes with its
    // comma, about 404,000 bytes for the table, and far more once each number has its own indented
    // line.
    QJsonArray row;
    for (int i = 0; i < 100; ++i)
        row.append(1);
    QJsonArray table;
    for (int i = 0; i < 2000; ++i)
        table.append(row);
    QJsonObject json{{"background_color", "#102030"},
                     {"key_mappings", QJsonArray{QJsonObject{{"key", "Key_N"}, {"action", "next_item"}}}},
                     {"root_folder", "/old/media"},
                     {"table", table},
                     {"padding", ""}};
    // Measured with an empty padding string. Each 'x' then adds exactly one byte, because it needs
    // no escape, so size - unpadded of them reach the wanted size. The size asked for must not be
    // below the unpadded one.
    const qint64 unpadded = QJsonDocument(json).toJson(QJsonDocument::Compact).size();
    json.insert("padding", QString(qsizetype(size - unpadded), 'x'));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The rewrite never leaves a file that the next start would refuse: written compact when the
// indented form is too large, left alone when even the compact one is.
TEST_F(ConfigRewriteTest, ALargeFileIsWrittenCompactOrLeftAlone)
{
    // "/new/media" is as long as the "/old/media" it replaces, so a file of exactly the limit
    // keeps its size when written compact. "/new/media/longer" is 7 characters longer and pushes
    // it over.
    const struct
    {
        const char* name;
        qint64 size;
        QString root;
        ConfigRewrite result;
    } cases[] = {
        {"a compact 441 KB file", 441 * 1024, "/new/media", ConfigRewrite::Written},
        {"a file of exactly the limit", tvk::qt::maxConfigFileSize, "/new/media", ConfigRewrite::Written},
        {"the limit and a longer root", tvk::qt::maxConfigFileSize, "/new/media/longer",
         ConfigRewrite::TooLarge},
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure reported in this pass of the loop.
        SCOPED_TRACE(c.name);
        const QByteArray original = compactConfig(c.size);
        ASSERT_EQ(original.size(), c.size);
        // Makes sure the case tests what it should: if the indented form fitted, the switch to the
        // compact one would not be exercised.
        ASSERT_GT(QJsonDocument::fromJson(original).toJson(QJsonDocument::Indented).size(),
                  tvk::qt::maxConfigFileSize);
        write(original);
        WarningCapture warnings;
        EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), c.root), c.result);
        if (c.result == ConfigRewrite::TooLarge) {
            // A refused rewrite must leave the bytes unchanged and say so once.
            EXPECT_EQ(read(), original);
            EXPECT_EQ(warnings.count("Not rewriting"), 1);
            EXPECT_EQ(warnings.count("the file is left as it is"), 1);
            continue;
        }
        QByteArray content;
        // Reading the result back the way a start of the program would shows that the written file
        // is within the limit.
        ASSERT_EQ(tvk::qt::readConfigFile(path(), content), ConfigFileRead::Read);
        const AppConfig config = parseAppConfig(content);
        EXPECT_EQ(config.rootFolder, c.root);
        // The blue part of "#102030" and the single key mapping show that the other settings
        // survived the rewrite.
        EXPECT_NEAR(config.backgroundColor.b, 0x30 / 255.0f, 1e-6f);
        EXPECT_EQ(config.keyMappings.size(), 1u);
    }
}

TEST_F(ConfigRewriteTest, ALinkIsFollowedAndKept)
{
    const QString target = m_dir.filePath("real.json");
    {
        // The inner block closes the file, so its content is written out before it is read through
        // the link.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"root_folder": "/old", "autoplay_video": true})");
    }
    // The target is relative and is resolved from the link's own folder, where real.json lies.
    ASSERT_TRUE(QFile::link("real.json", path()));
    QByteArray content;
    ASSERT_EQ(tvk::qt::readConfigFile(path(), content), ConfigFileRead::Read);
    EXPECT_TRUE(parseAppConfig(content).autoplay);

    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::Written);
    // Saving by renaming a new file onto the link's own path would leave a plain file here, so the
    // link has to be resolved before the save.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    // Opened by its own name and not through the link, which proves that the new content reached
    // the target.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json.value("root_folder").toString(), "/new/media");
    EXPECT_TRUE(json.value("autoplay_video").toBool());
}

} // namespace
