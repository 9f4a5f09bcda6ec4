#pragma once

#include <app/CameraMapping.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <glm/vec4.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tvk::qt {

// A key mapping as "config.json" names it; the action is one of keyActionNames().
struct ConfigKeyMapping
{
    int key = 0;
    int modifiers = 0;
    QString action;

    bool operator==(const ConfigKeyMapping&) const = default;
};

// What "config.json" sets. The initial values are those of a program without the file; a file
// that is a JSON object gives other defaults for its missing keys (see parseAppConfig).
struct AppConfig
{
    // False when there was no file or it was not a JSON object: then nothing was read.
    bool read = false;
    glm::vec4 backgroundColor{0.3f, 0.3f, 0.3f, 1.0f};
    // Absolute local path; only set when the file was read.
    std::optional<QString> rootFolder;
    QStringList sideBySideSuffixes;
    QStringList topBottomSuffixes;
    QStringList stretchSuffixes;
    float sideBySideThreshold = 3.0f;
    float topBottomThreshold = 0.5f;
    double slowSeekOffset = 1.0;
    double fastSeekOffset = 10.0;
    bool autoplay = false;
    std::vector<ConfigKeyMapping> keyMappings;
    std::vector<CameraMapping> cameraMappings;
};

// The key actions "config.json" may name, case-sensitive.
const QStringList& keyActionNames();

// A "config.json" larger than this is not a configuration a user wrote; it is not read.
inline constexpr qint64 maxConfigFileSize = 1 << 20;

enum class ConfigFileRead
{
    Read,
    Missing, // no file, or one that cannot be opened: silently ignored
    Refused, // no regular file (FIFO, device, directory) or too large: one warning, left alone
};

// Reads "config.json" at `path` into `content`. Only a regular file (also through a link) of at
// most maxConfigFileSize bytes is read: a FIFO would block for ever and a device like /dev/zero
// would never end.
ConfigFileRead readConfigFile(const QString& path, QByteArray& content);

// Parses the content of "config.json" (nullopt: no file). Unusable entries are skipped with a
// warning; every value read is echoed with Qt's warning log.
AppConfig parseAppConfig(const std::optional<QByteArray>& content);

// The three mappings used when the configuration gives none.
std::vector<CameraMapping> defaultCameraMappings();

enum class ConfigRewrite
{
    Written,
    NoFile,      // a missing file is not created
    Refused,     // what readConfigFile refuses is not replaced
    NotAnObject, // the user's file is left as it is
    TooLarge,    // even compact, readConfigFile would refuse it: the file is left as it is
    WriteFailed,
};

// Writes a whole file or reports why not; the default writes atomically (QSaveFile), so a
// failed write leaves the old file intact.
using FileWriter = std::function<bool(const QString& path, const QByteArray& data, QString* error)>;
bool saveFileAtomically(const QString& path, const QByteArray& data, QString* error);

// Sets "root_folder" in the JSON object of the file at `path` and writes it back, indented (compact
// when indented it would be larger than maxConfigFileSize), its keys in alphabetical order. Every
// outcome but Written and NoFile is logged as a warning.
ConfigRewrite rewriteRootFolder(const QString& path, const QString& rootFolder,
                                const FileWriter& write = saveFileAtomically);

} // namespace tvk::qt
