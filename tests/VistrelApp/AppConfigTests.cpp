#include "WarningCapture.h"

#include <app/AppConfig.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvk::qt::AppConfig;
using tvk::qt::CameraAction;
using tvk::qt::CameraMapping;
using tvk::qt::ConfigKeyMapping;
using tvk::qt::ConfigRewrite;
using tvk::qt::parseAppConfig;

using shelltest::WarningCapture;

AppConfig parse(const char* json)
{
    return parseAppConfig(QByteArray(json));
}

TEST(AppConfig, NoFileAndNonObjectsKeepTheProgramDefaults)
{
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
    WarningCapture warnings;
    const AppConfig config = parse((std::string(R"({"key_mappings": [)") + c.entry + "]}").c_str());
    EXPECT_EQ(config.keyMappings, c.expected);
    if (c.warning) {
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning;
    }
}

const int control = Qt::ControlModifier;
const int shift = Qt::ShiftModifier;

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
    std::vector<CameraMapping> expected;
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
    EXPECT_EQ(tvk::qt::defaultCameraMappings(), expected);
}

// A folder with an optional "config.json".
class ConfigRewriteTest : public testing::Test
{
protected:
    QString path() const { return m_dir.filePath("config.json"); }
    void write(const QByteArray& content)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(ConfigRewriteTest, OtherKeysStayInAlphabeticalOrder)
{
    write(R"({"video_seek_offset_seconds_fast": 20, "background_color": "#101010", "root_folder": "/old"})");
    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::Written);
    const QByteArray written = read();
    const QJsonObject json = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(json.value("root_folder").toString(), "/new/media");
    EXPECT_EQ(json.value("background_color").toString(), "#101010");
    EXPECT_EQ(json.value("video_seek_offset_seconds_fast").toInt(), 20);
    EXPECT_LT(written.indexOf("background_color"), written.indexOf("root_folder"));
    EXPECT_LT(written.indexOf("root_folder"), written.indexOf("video_seek_offset_seconds_fast"));
    EXPECT_TRUE(written.contains("\n    \"root_folder\"")) << "indented form";
}

TEST_F(ConfigRewriteTest, NoFileIsCreated)
{
    EXPECT_EQ(tvk::qt::rewriteRootFolder(path(), "/new/media"), ConfigRewrite::NoFile);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ConfigRewriteTest, AFileThatIsNoObjectIsLeftAlone)
{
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
    EXPECT_FALSE(tvk::qt::saveFileAtomically(m_dir.filePath("missing/config.json"), "{}", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(tvk::qt::saveFileAtomically(path(), "{}", &error));
    EXPECT_EQ(read(), "{}");
}

} // namespace
