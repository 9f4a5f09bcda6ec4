#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// scripts/run sets the root folder in "config.json" through scripts/set-root-folder.
struct Rewrite
{
    const char* name;
    QByteArray before; // empty: no file
    QString folder;
};

void PrintTo(const Rewrite& rewrite, std::ostream* out)
{
    *out << rewrite.name;
}

// A folder of the test's own for "config.json", and the script's run on it.
class ConfigFolder : public testing::Test
{
protected:
    // Runs the script on "config.json", written first unless `before` is null; true on success.
    bool run(const QByteArray* before, const QString& folder)
    {
        if (before) {
            QFile file(path());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*before);
        }
        QProcess script;
        script.start(QStringLiteral(OX_SOURCE_DIR "/scripts/set-root-folder"), {path(), folder});
        EXPECT_TRUE(script.waitForFinished(30000));
        m_errors = script.readAllStandardError();
        return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    QByteArray content() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString path() const { return m_dir.filePath("config.json"); }

    QTemporaryDir m_dir;
    QByteArray m_errors;
};

class SetRootFolderScript : public ConfigFolder, public testing::WithParamInterface<Rewrite>
{
};

using SetRootFolderScriptRefusal = ConfigFolder;

// The new root folder and every other key with its value, whatever the file's layout, wherever
// else the key's name occurs and whatever characters the folder's name holds.
TEST_P(SetRootFolderScript, SetsTheFolderAndKeepsEveryOtherKey)
{
    const Rewrite& rewrite = GetParam();
    const QByteArray* before = rewrite.before.isEmpty() ? nullptr : &rewrite.before;
    ASSERT_TRUE(run(before, rewrite.folder)) << m_errors.toStdString();

    const QByteArray after = content();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(after, &error);
    ASSERT_TRUE(document.isObject()) << error.errorString().toStdString() << "\n" << after.toStdString();
    QJsonObject expected = before ? QJsonDocument::fromJson(*before).object() : QJsonObject();
    expected.insert("root_folder", rewrite.folder);
    EXPECT_EQ(document.object(), expected) << after.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Configs, SetRootFolderScript,
    testing::Values(
        Rewrite{
            "AmongOtherKeysWithoutSpaces",
            R"({"autoplay_video":true,"root_folder":"/old","key_mappings":[{"key":"Key_N","action":"next_item"}]})",
            "/media/new"},
        Rewrite{"MissingInAFileOfItsOwnLayout",
                "{\n  \"background_color\" : \"#102030\",\n\t\"autoplay_video\": false\n}\n", "/media/new"},
        Rewrite{"ValueOnTheNextLine", "{\n    \"root_folder\":\n        \"/old\"\n}\n", "/media/new"},
        Rewrite{"SameKeyInAnInnerObject", R"({"profiles": {"root_folder": "/a"}, "root_folder": "/b"})",
                "/media/new"},
        Rewrite{"OnlyAnInnerObjectHasTheKey", R"({"profiles": {"root_folder": "/a"}})", "/media/new"},
        Rewrite{"NameWithCharactersSedTreatsSpecially", R"({"root_folder": "/old", "autoplay_video": true})",
                R"(/media/a|b&c\1\d"e$f)"},
        Rewrite{"NameOutsideAscii", R"({"root_folder": "/old"})", QString::fromUtf8("/media/Äpfel & Öl")},
        Rewrite{"NoFile", {}, "/media/new"}),
    [](const testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

// A file that holds no JSON object is the user's to mend: it is left as it is.
TEST_F(SetRootFolderScriptRefusal, LeavesAFileWithoutAJsonObjectAlone)
{
    for (const QByteArray& before : {QByteArray("[1, 2]"), QByteArray("{\"root_folder\": \"/old\",")}) {
        EXPECT_FALSE(run(&before, "/media/new"));
        EXPECT_EQ(content(), before);
        EXPECT_FALSE(m_errors.isEmpty());
    }
}

} // namespace
