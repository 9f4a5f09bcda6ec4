#include "FifoWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A "config.json" whose "nested" key holds `depth` - 1 containers inside each other, objects or
// arrays: `depth` levels with the outer object.
QByteArray nested(int depth, bool objects)
{
    const int inner = depth - 1;
    return "{\"nested\": " + QByteArray(objects ? "{\"a\": " : "[").repeated(inner) + "1" +
           QByteArray(objects ? "}" : "]").repeated(inner) + "}";
}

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
        return start(QStringLiteral(OX_SOURCE_DIR "/scripts/set-root-folder"), {path(), folder});
    }

    // Runs `program` with `arguments`, under the script's memory cap; true on success.
    bool start(const QString& program, const QStringList& arguments)
    {
        QProcess script;
        // A cap on its memory: a script that reads a device such as /dev/zero ends with an
        // error rather than taking the machine's memory.
        script.setChildProcessModifier([] {
            const rlimit limit = {1L << 30, 1L << 30};
            setrlimit(RLIMIT_AS, &limit);
        });
        script.start(program, arguments);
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
        Rewrite{"ByteOrderMark", "\xEF\xBB\xBF{\"autoplay_video\": true}", "/media/new"},
        // Strings the program reads although UTF-8 cannot hold them.
        Rewrite{"LoneSurrogates", R"({"lone": "\ud800", "\udfffkey": ["\ud83d\ude00", "x\udc00"]})",
                "/media/new"},
        Rewrite{"Nested400Deep", nested(400, true), "/media/new"},
        // As deep as the program reads; indented it would be larger than the program reads.
        Rewrite{"NestedAsDeepAsTheProgramReads", nested(1024, false), "/media/new"},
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

// What the program would not read, and a folder name that "config.json" cannot hold, are refused
// with one line; the file stays as it is.
TEST_F(SetRootFolderScriptRefusal, RefusesWhatTheProgramWouldNotRead)
{
    const struct
    {
        const char* name;
        QByteArray before;
        const char* folder; // as a shell word
        const char* reason;
    } cases[] = {
        {"nested one level deeper", nested(1025, true), "/media/new", "nested deeper than 1024"},
        {"nested far deeper", nested(100000, false), "/media/new", "nested deeper than 1024"},
        {"larger than the program reads even compact", "{\"padding\": \"" + QByteArray(1 << 20, 'x') + "\"}",
         "/media/new", "larger than 1048576 bytes"},
        {"a folder name that is no UTF-8", R"({"root_folder": "/old"})", R"sh("$(printf '/media/\377')")sh",
         "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        // Through a shell, which can hand on bytes that are no UTF-8.
        EXPECT_FALSE(start("/bin/sh", {"-c", QStringLiteral(R"(exec "$0" "$1" %1)").arg(c.folder),
                                       QStringLiteral(OX_SOURCE_DIR "/scripts/set-root-folder"), path()}));
        EXPECT_EQ(content(), c.before);
        EXPECT_EQ(m_errors.count('\n'), 1) << m_errors.toStdString();
        EXPECT_TRUE(m_errors.contains(c.reason)) << m_errors.toStdString();
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1)
            << "no file left beside it";
    }
}

// A compact file that indented would be larger than the program reads is written compact.
TEST_F(ConfigFolder, WritesCompactWhatIndentedTheProgramWouldNotRead)
{
    // Numbers deep inside, each on a line of its own when indented.
    QByteArray table = "[" + QByteArray("1,").repeated(99) + "1]";
    table = QByteArray("[").repeated(16) + (table + ",").repeated(149) + table + QByteArray("]").repeated(16);
    const QByteArray before = R"({"autoplay_video":true,"table":)" + table + "}";
    ASSERT_GT(QJsonDocument::fromJson(before).toJson(QJsonDocument::Indented).size(), 1 << 20);
    ASSERT_TRUE(run(&before, "/media/new")) << m_errors.toStdString();
    const QByteArray after = content();
    EXPECT_LE(after.size(), 1 << 20);
    QJsonObject expected = QJsonDocument::fromJson(before).object();
    expected.insert("root_folder", "/media/new");
    EXPECT_EQ(QJsonDocument::fromJson(after).object(), expected);
}

// Numbers are kept as written, also those beyond a double's range or precision, which a float
// would turn into Infinity (no JSON) or change.
TEST_F(ConfigFolder, KeepsNumbersAsWritten)
{
    const QByteArray before = R"({"far": 1e400, "tiny": -1e-400, "precise": 0.10000000000000000001,
        "big": 123456789012345678901234567890, "list": [2.50, -0.0]})";
    ASSERT_TRUE(run(&before, "/media/new")) << m_errors.toStdString();
    const QByteArray after = content();
    for (const char* number :
         {"1e400", "-1e-400", "0.10000000000000000001", "123456789012345678901234567890", "2.50", "-0.0"})
        EXPECT_TRUE(after.contains(number)) << number << " in\n" << after.toStdString();
    EXPECT_FALSE(after.contains("Infinity") || after.contains("NaN")) << after.toStdString();
    // Valid JSON once the numbers beyond range are taken out (the program's reader refuses them).
    QByteArray inRange = after;
    inRange.replace("-1e-400", "0").replace("1e400", "0");
    const QJsonObject json = QJsonDocument::fromJson(inRange).object();
    EXPECT_EQ(json.value("root_folder").toString(), "/media/new");
    EXPECT_EQ(json.value("list").toArray().size(), 2);
}

// A link stays a link; the file it names gets the new folder.
TEST_F(ConfigFolder, WritesTheFileALinkNames)
{
    const QString target = m_dir.filePath("real.json");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"root_folder": "/old", "autoplay_video": true})");
    }
    ASSERT_TRUE(QFile::link("real.json", path()));
    ASSERT_TRUE(run(nullptr, "/media/new")) << m_errors.toStdString();
    EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json.value("root_folder").toString(), "/media/new");
    EXPECT_TRUE(json.value("autoplay_video").toBool());
}

// No regular file: a FIFO (a writer behind it, so that a script that waits for one gets a JSON
// object), a folder and a device are refused with one line and left in place.
enum class Special
{
    Fifo,
    Directory,
    LinkToDevZero,
};

class SetRootFolderScriptSpecial : public ConfigFolder, public testing::WithParamInterface<Special>
{
};

TEST_P(SetRootFolderScriptSpecial, IsRefusedWithOneLine)
{
    std::unique_ptr<FifoWriter> fifo;
    switch (GetParam()) {
    case Special::Fifo:
        fifo = std::make_unique<FifoWriter>(path(), R"({"root_folder": "/old"})");
        ASSERT_TRUE(fifo->made());
        break;
    case Special::Directory:
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("config.json"));
        break;
    case Special::LinkToDevZero:
        ASSERT_TRUE(QFile::link("/dev/zero", path()));
        break;
    }
    const auto type = [this] {
        struct stat status = {};
        return ::lstat(QFile::encodeName(path()).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    };
    const auto before = type();
    EXPECT_FALSE(run(nullptr, "/media/new"));
    EXPECT_EQ(m_errors.count('\n'), 1) << m_errors.toStdString();
    EXPECT_TRUE(m_errors.contains("not a regular file")) << m_errors.toStdString();
    EXPECT_EQ(type(), before) << "replaced";
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System).size(),
              GetParam() == Special::Directory ? 0 : 1)
        << "no file left beside it";
}

std::string specialName(Special special)
{
    switch (special) {
    case Special::Fifo:
        return "Fifo";
    case Special::Directory:
        return "Directory";
    case Special::LinkToDevZero:
        return "LinkToDevZero";
    }
    return {};
}

void PrintTo(Special special, std::ostream* out)
{
    *out << specialName(special);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SetRootFolderScriptSpecial,
                         testing::Values(Special::Fifo, Special::Directory, Special::LinkToDevZero),
                         [](const testing::TestParamInfo<Special>& info) { return specialName(info.param); });

} // namespace
