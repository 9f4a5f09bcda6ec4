/*
 * Turns the text of "config.json" into an AppConfig and writes a changed root folder back to it.
 * readConfigFile yields bytes or a reason to ignore the file; parseAppConfig takes such bytes,
 * wrapped in an optional, and falls back key by key. rewriteRootFolder goes through the same quiet
 * reader, so both paths refuse the same files, and it applies the same size limit before it
 * writes. The functions share no state beyond constant name tables. Unusable mapping entries are
 * dropped one at a time and parsing goes on.
 */
#include <app/AppConfig.h>

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvk::qt {

namespace {

// The index of a name here picks its flag in parseModifiers, so the two lists must keep the same
// order and length.
const QStringList modifierNames = {"control", "shift", "alt", "meta"};

// Names without the "Qt::" prefix, as "config.json" writes them; -1 when there is none.
template <typename Enum> int qtEnumValue(const QString& name)
{
    // The metaobject lookup gets the scoped name: "Key_A" is looked up as "Qt::Key_A" and gives
    // 65.
    const QByteArray qualified = "Qt::" + name.toLatin1();
    return QMetaEnum::fromType<Enum>().keyToValue(qualified.constData());
}

int parseModifiers(const QJsonValue& value)
{
    static const int flags[] = {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier};
    int modifiers = 0;
    // A missing or non-array value gives an empty array and so 0, no modifiers. ["Control",
    // "shift"] gives ControlModifier | ShiftModifier, since case is ignored; an unknown name is
    // left out, but the mapping that carries it stays.
    for (const QJsonValue& entry : value.toArray()) {
        const QString name = entry.toString();
        const qsizetype index = modifierNames.indexOf(name.toLower());
        if (index < 0) {
            qWarning() << "No such modifier" << name << "available modifiers are: " << modifierNames;
            continue;
        }
        modifiers |= flags[index];
    }
    return modifiers;
}

QStringList stringList(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& entry : value.toArray())
        list.append(entry.toString());
    return list;
}

void parseKeyMappings(const QJsonArray& entries, AppConfig& config)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (!entry.contains("key") || !entry.contains("action")) {
            qWarning() << "Invalid Key Mapping entry";
            continue;
        }
        const QString keyName = entry.value("key").toString();
        const int key = qtEnumValue<Qt::Key>(keyName);
        if (key == -1) {
            qWarning() << "No such key" << keyName;
            continue;
        }
        const QString action = entry.value("action").toString();
        if (!keyActionNames().contains(action)) {
            qWarning() << "No such action" << action << "available actions are: " << keyActionNames();
            continue;
        }
        const int modifiers = parseModifiers(entry.value("modifiers"));
        qWarning() << "Registered key"
                   << "Qt::" + keyName << "with modifiers" << Qt::KeyboardModifiers(modifiers)
                   << "against action" << action;
        // Entries keep the file's order, and two for the same key are both kept.
        config.keyMappings.push_back({key, modifiers, action});
    }
}

void parseCameraMappings(const QJsonArray& entries, AppConfig& config)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (!entry.contains("action")) {
            qWarning() << "Invalid Camera Mapping entry - missing action";
            continue;
        }
        CameraMapping mapping;
        // "buttons" wins when both keys are present, and "button" is then not looked at. An
        // unknown name in the list costs only that button; an unknown single "button" costs the
        // whole entry.
        if (entry.contains("buttons")) {
            for (const QJsonValue& name : entry.value("buttons").toArray()) {
                const int button = qtEnumValue<Qt::MouseButtons>(name.toString());
                if (button == -1)
                    qWarning() << "No such button" << name.toString();
                else
                    mapping.buttons.push_back(button);
            }
        } else if (!entry.contains("button")) {
            qWarning() << "Invalid Camera Mapping entry - missing button or buttons";
            continue;
        } else {
            const QString name = entry.value("button").toString();
            const int button = qtEnumValue<Qt::MouseButtons>(name);
            if (button == -1) {
                qWarning() << "No such button" << name;
                continue;
            }
            mapping.buttons.push_back(button);
        }
        // True when "buttons" is an empty array, is not an array, or held only unknown names.
        if (mapping.buttons.empty()) {
            qWarning() << "Invalid Camera Mapping entry - no valid buttons";
            continue;
        }
        const QString action = entry.value("action").toString();
        if (action == "translation") {
            mapping.action = CameraAction::translation;
        } else if (action == "rotateAroundCursor") {
            mapping.action = CameraAction::rotateAroundCursor;
        } else if (action == "rotateAroundCenter") {
            mapping.action = CameraAction::rotateAroundCenter;
        } else {
            qWarning() << "No such action" << action
                       << "available actions are: translation, rotateAroundCursor, rotateAroundCenter";
            continue;
        }
        mapping.modifiers = parseModifiers(entry.value("modifiers"));
        qWarning() << "Registered buttons (count:" << mapping.buttons.size() << ") with modifiers"
                   << Qt::KeyboardModifiers(mapping.modifiers) << "against action" << action;
        config.cameraMappings.push_back(std::move(mapping));
    }
}

void warnIgnored(const QString& path, const QString& reason)
{
    qWarning().noquote() << "Ignoring" << QFileInfo(path).absoluteFilePath() + ":" << reason
                         << "- the configuration defaults apply";
}

void warnNotRewritten(const QString& path, const QString& reason)
{
    qWarning().noquote() << "Not rewriting" << QFileInfo(path).absoluteFilePath()
                         << "with the new root folder:" << reason << "- the file is left as it is";
}

// readConfigFile without its warning: `refusal` says why a file is refused.
ConfigFileRead readConfigFileQuietly(const QString& path, QByteArray& content, QString& refusal)
{
    // Cleared first, and again when too much was read, so content is non-empty only with the
    // result Read.
    content.clear();
    // Opened without blocking: opening a FIFO would otherwise wait for a writer before it could
    // be checked.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Every failure to open counts as Missing, a lack of permission as much as an absent file.
    if (descriptor < 0)
        return ConfigFileRead::Missing;
    struct stat status = {};
    // The open descriptor is examined, not the path, so the file checked is the very one read
    // below even if the path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        refusal = QStringLiteral("not a regular file");
        return ConfigFileRead::Refused;
    }
    // QFile only borrows the descriptor: DontCloseHandle leaves it open after file.close(), so the
    // ::close that follows closes it exactly once, whether or not QFile could open it.
    QFile file;
    const bool opened =
        file.open(descriptor, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::DontCloseHandle);
    // One byte beyond the limit is read: the file may have grown since it was measured.
    if (opened && status.st_size <= maxConfigFileSize)
        content = file.read(maxConfigFileSize + 1);
    file.close();
    ::close(descriptor);
    if (!opened)
        return ConfigFileRead::Missing;
    // The limit is 1,048,576 bytes. A file measured at 1,048,000 that has since grown past the
    // limit can fill the read with 1,048,577 bytes and is refused here instead of being parsed cut
    // off.
    if (status.st_size > maxConfigFileSize || content.size() > maxConfigFileSize) {
        content.clear();
        refusal = QStringLiteral("larger than %1 bytes").arg(maxConfigFileSize);
        return ConfigFileRead::Refused;
    }
    return ConfigFileRead::Read;
}

} // namespace

const QStringList& keyActionNames()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // between calls.
    static const QStringList names = [] {
        QStringList list = {"next_folder",
                            "prev_folder",
                            "next_item",
                            "prev_item",
                            "toggle_video_pause",
                            "video_seek_forward_slow",
                            "video_seek_backward_slow",
                            "video_seek_forward_fast",
                            "video_seek_backward_fast",
                            "video_restart_from_beginning",
                            "switch_eyes"};
        // Folders count from 0 and items from 1: folder_0 to folder_9, but item_1 to item_10.
        for (int i = 0; i <= 9; ++i)
            list.append(QStringLiteral("folder_%1").arg(i));
        for (int i = 1; i <= 10; ++i)
            list.append(QStringLiteral("item_%1").arg(i));
        return list;
    }();
    return names;
}

ConfigFileRead readConfigFile(const QString& path, QByteArray& content)
{
    QString refusal;
    const ConfigFileRead result = readConfigFileQuietly(path, content, refusal);
    if (result == ConfigFileRead::Refused)
        warnIgnored(path, refusal);
    return result;
}

AppConfig parseAppConfig(const std::optional<QByteArray>& content)
{
    AppConfig config;
    // Without content the initial values of AppConfig stand, with read still false and rootFolder
    // unset.
    if (!content)
        return config;
    const QJsonDocument document = QJsonDocument::fromJson(*content);
    // fromJson gives a null document for malformed text, so a syntax error and a top-level array
    // end here alike.
    if (!document.isObject())
        return config;
    const QJsonObject json = document.object();
    config.read = true;

    // A missing key, a value that is not a string and an unreadable colour all end as opaque
    // black, not as the grey that AppConfig starts with. "#ff0000" gives (1, 0, 0, 1).
    const QColor background = QColor::fromString(json.value("background_color").toString("#000000"));
    config.backgroundColor = background.isValid() ? glm::vec4(background.redF(), background.greenF(),
                                                              background.blueF(), background.alphaF())
                                                  : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);

    const QString root = json.value("root_folder").toString();
    config.rootFolder = root.isEmpty() ? QDir::homePath() : root;

    const QJsonObject suffixes = json.value("stereo_suffixes").toObject();
    config.sideBySideSuffixes.append(stringList(suffixes.value("side_by_side")));
    config.topBottomSuffixes.append(stringList(suffixes.value("top_bottom")));
    config.stretchSuffixes.append(stringList(suffixes.value("stretch")));
    qWarning() << "Side By Side suffixes:" << config.sideBySideSuffixes;
    qWarning() << "Top Bottom suffixes:" << config.topBottomSuffixes;
    qWarning() << "Stretch suffixes:" << config.stretchSuffixes;

    const QJsonObject thresholds = json.value("aspect_ratio_autodetect_thresholds").toObject();
    config.sideBySideThreshold = float(thresholds.value("side_by_side").toDouble(3.0));
    config.topBottomThreshold = float(thresholds.value("top_bottom").toDouble(0.5));
    qWarning() << "Aspect Ratio AutoDetect thresholds:";
    qWarning() << "- side by side:" << config.sideBySideThreshold;
    qWarning() << "- top bottom:" << config.topBottomThreshold;

    // The fallback for the slow seek is 10 seconds here, while AppConfig starts with 1: the step
    // depends on whether a file was read at all.
    config.slowSeekOffset = json.value("video_seek_offset_seconds_slow").toDouble(10.0);
    qWarning() << "Video seek offset seconds slow:" << config.slowSeekOffset;
    config.fastSeekOffset = json.value("video_seek_offset_seconds_fast").toDouble(10.0);
    qWarning() << "Video seek offset seconds fast:" << config.fastSeekOffset;
    config.autoplay = json.value("autoplay_video").toBool(false);
    qWarning() << "Video Autoplay:" << config.autoplay;

    // No defaults are filled in here: without usable entries both mapping vectors stay empty.
    parseKeyMappings(json.value("key_mappings").toArray(), config);
    parseCameraMappings(json.value("camera_controls_mapping").toArray(), config);
    return config;
}

std::vector<CameraMapping> defaultCameraMappings()
{
    return {{{Qt::LeftButton, Qt::RightButton}, 0, CameraAction::rotateAroundCenter},
            {{Qt::LeftButton}, 0, CameraAction::rotateAroundCursor},
            {{Qt::MiddleButton}, 0, CameraAction::translation}};
}

bool saveFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and commit renames it over path. After a failed or
    // short write commit is not reached, and the destructor discards the temporary file. error
    // must point to a string, as it is written to without a check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(data) != data.size() ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

ConfigRewrite rewriteRootFolder(const QString& path, const QString& rootFolder, const FileWriter& write)
{
    QByteArray content;
    QString refusal;
    // The quiet reader is used because readConfigFile would announce that the defaults apply,
    // which is not the outcome here; the reason goes to warnNotRewritten instead.
    switch (readConfigFileQuietly(path, content, refusal)) {
    case ConfigFileRead::Missing:
        return ConfigRewrite::NoFile;
    case ConfigFileRead::Refused:
        warnNotRewritten(path, refusal);
        return ConfigRewrite::Refused;
    case ConfigFileRead::Read:
        break;
    }
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isObject()) {
        warnNotRewritten(path, QStringLiteral("it does not hold a JSON object"));
        return ConfigRewrite::NotAnObject;
    }
    QJsonObject json = document.object();
    // Replaces the value or adds the key; the other members are carried over as parsed.
    json.insert("root_folder", rootFolder);
    // Indenting may more than double a file: what the next start would refuse is not written.
    QByteArray data = QJsonDocument(json).toJson(QJsonDocument::Indented);
    // An indented 1,500,000 bytes is retried compact: at 900,000 it is written, at 1,100,000 the
    // check below gives TooLarge and the file is not touched.
    if (data.size() > maxConfigFileSize)
        data = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (data.size() > maxConfigFileSize) {
        warnNotRewritten(path, QStringLiteral("it would be larger than %1 bytes").arg(maxConfigFileSize));
        return ConfigRewrite::TooLarge;
    }
    QString error;
    if (!write(path, data, &error)) {
        qWarning() << "Failed to write" << path << ":" << error;
        return ConfigRewrite::WriteFailed;
    }
    return ConfigRewrite::Written;
}

} // namespace tvk::qt
