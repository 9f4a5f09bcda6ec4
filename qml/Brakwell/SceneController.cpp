/*
 * Keeps the state the side menu binds to, and sorts media by file extension and folder name. Each
 * setter hands its value to a ValueStore test and emits the change signal only if the value was
 * stored; the two mouse settings then also save themselves. The constructor loads these settings
 * through the same setters, with m_loaded holding back the saves until it is done. The folder
 * functions use no member state: they compare local paths, build name filters or shape a URL for
 * Qt's folder model.
 */
#include "SceneController.h"

#include "ValueStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <dirent.h>

using ValueStore::storeIfChanged;
using ValueStore::storeIfFuzzyChanged;

// Extensions are lower case and without a dot, as the folder-name search and
// fileTypeForExtension() both need.
const QStringList SceneController::modelExtensions{"obj", "fbx", "gltf", "glb"};
// "tiff" must stand before "tif": extensionFiltersForFolder() takes the first match, so for a
// folder "tiff_scans" the reverse order would choose "*.tif".
const QStringList SceneController::imageExtensions{"png", "jpg", "jpeg", "tiff", "tif"};
const QStringList SceneController::videoExtensions{"mp4", "m4v"};
const QStringList SceneController::modelFolderNames{"models"};
const QStringList SceneController::imageFolderNames{"stills", "images"};
const QStringList SceneController::videoFolderNames{"video", "videos"};

namespace {

bool containsAny(const QString& name, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (name.contains(entry))
            return true;
    }
    return false;
}

} // namespace

SceneController::SceneController(QObject* parent) : QObject(parent)
{
    load();
    // Set only after load(), whose setters call save().
    m_loaded = true;
}

void SceneController::load()
{
    QSettings settings;
    setMouseSensitivity(
        ValueStore::storedFloat(settings, "scene/mouse_sensitivity", kDefaultMouseSensitivity));
    setZoomAmount(ValueStore::storedFloat(settings, "scene/zoom_amount", kDefaultZoomAmount));
}

void SceneController::save() const
{
    // While loading, setMouseSensitivity() would otherwise write both keys with the zoom still at
    // its default, and the stored zoom would be lost before load() reads it.
    if (!m_loaded)
        return;
    QSettings settings;
    settings.setValue("scene/mouse_sensitivity", m_mouseSensitivity);
    settings.setValue("scene/zoom_amount", m_zoomAmount);
}

void SceneController::setMouseSensitivity(float value)
{
    if (storeIfChanged(m_mouseSensitivity, value)) {
        Q_EMIT mouseSensitivityChanged();
        save();
    }
}

void SceneController::setShiftPressed(bool value)
{
    if (storeIfChanged(m_shiftPressed, value))
        Q_EMIT shiftPressedChanged();
}

void SceneController::setMousePressedX(float value)
{
    if (storeIfChanged(m_mousePressedX, value))
        Q_EMIT mousePressedXChanged();
}

void SceneController::setLockMouseInPlace(bool value)
{
    if (storeIfChanged(m_lockMouseInPlace, value))
        Q_EMIT lockMouseInPlaceChanged();
}

void SceneController::setZoomAmount(float value)
{
    // From 5.0, a value of 5.00004 is taken as unchanged and 5.0001 is stored. The fuzzy margin
    // shrinks with the value, so at 0 any other finite value counts as a change.
    if (storeIfFuzzyChanged(m_zoomAmount, value)) {
        Q_EMIT zoomAmountChanged();
        save();
    }
}

void SceneController::setRootFolder(const QUrl& value)
{
    if (storeIfChanged(m_rootFolder, value))
        Q_EMIT rootFolderChanged();
    else
        Q_EMIT relistRootFolder();
}

void SceneController::setCurrentFile(const QUrl& value)
{
    if (storeIfChanged(m_currentFile, value))
        Q_EMIT currentFileChanged();
}

void SceneController::setIsModel(bool value)
{
    if (storeIfChanged(m_isModel, value))
        Q_EMIT isModelChanged();
}

void SceneController::setIsVideo(bool value)
{
    if (storeIfChanged(m_isVideo, value))
        Q_EMIT isVideoChanged();
}

void SceneController::setIsLoading(bool value)
{
    if (storeIfChanged(m_isLoading, value))
        Q_EMIT isLoadingChanged();
}

QStringList SceneController::makeNameFilters(const QStringList& extensions)
{
    QStringList filters;
    for (const QString& extension : extensions) {
        const QString filter = QStringLiteral("*.%1").arg(extension);
        // "obj" gives "*.obj" and "*.OBJ"; a mixed form such as "*.Obj" is not generated.
        filters << filter << filter.toUpper();
    }
    return filters;
}

QStringList SceneController::extensionFiltersForFolder(const QUrl& url) const
{
    // Lower case, to match the lists. A URL ending in a slash has an empty file name, finds no
    // match and gets the filters of every kind.
    const QString name = url.fileName(QUrl::FullyDecoded).toLower();
    // A single extension in the folder's name wins over the folder keywords ("models_glb").
    for (const QStringList* list : {&modelExtensions, &imageExtensions, &videoExtensions}) {
        for (const QString& extension : *list) {
            if (name.contains(extension))
                return makeNameFilters({extension});
        }
    }
    if (containsAny(name, modelFolderNames))
        return makeNameFilters(modelExtensions);
    if (containsAny(name, imageFolderNames))
        return makeNameFilters(imageExtensions);
    if (containsAny(name, videoFolderNames))
        return makeNameFilters(videoExtensions);
    // The name gives no hint, so all 11 extensions are listed, as 22 filters.
    return makeNameFilters(videoExtensions) + makeNameFilters(imageExtensions) +
           makeNameFilters(modelExtensions);
}

bool SceneController::fileBelongsToFolder(const QUrl& folderUrl, const QUrl& fileUrl) const
{
    if (!folderUrl.isValid() || !fileUrl.isValid())
        return false;
    const QString folder = folderUrl.toLocalFile();
    const QString file = fileUrl.toLocalFile();
    // toLocalFile() is empty for a URL that is not local. Every path starts with an empty string,
    // so an empty folder would accept any file.
    if (folder.isEmpty() || file.isEmpty())
        return false;
    // A folder model reports its root as ".../models/.": clean both before the plain-prefix test.
    return QDir::cleanPath(file).startsWith(QDir::cleanPath(folder));
}

bool SceneController::isSameFolder(const QUrl& a, const QUrl& b) const
{
    const QString pathA = a.toLocalFile();
    const QString pathB = b.toLocalFile();
    // Without the tests for emptiness, two URLs that are not local would count as the same folder.
    return !pathA.isEmpty() && !pathB.isEmpty() && QDir::cleanPath(pathA) == QDir::cleanPath(pathB);
}

QUrl SceneController::folderModelUrl(const QUrl& folderUrl) const
{
    if (!folderUrl.isLocalFile())
        return folderUrl;
    // Qt 6.4's folder model decodes the URL once more before taking its path, so a '#' or '?' in a
    // name would start a fragment or a query. Its percent escapes are therefore escaped again.
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // For a folder "/a#b" the encoded path is "/a%23b". DecodedMode takes its '%' literally, so
    // the URL holds "/a%2523b"; the model's extra decoding turns that back into "/a%23b", which
    // names "/a#b".
    url.setPath(QUrl::fromLocalFile(folderUrl.toLocalFile()).path(QUrl::FullyEncoded), QUrl::DecodedMode);
    return url;
}

bool SceneController::canListFolder(const QString& path)
{
    // Opening it is the only sure test: permission bits and access() answer wrongly for a
    // privileged user, and access() asks for the real user rather than the effective one.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    // A missing folder, a path that is no folder and a refused permission all end here; the result
    // doesn't tell them apart.
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

// Expects the extension without its dot: "GLB" is a model, ".glb" is Other.
SceneController::FileType SceneController::fileTypeForExtension(const QString& extension)
{
    if (modelExtensions.contains(extension, Qt::CaseInsensitive))
        return FileType::Model;
    if (videoExtensions.contains(extension, Qt::CaseInsensitive))
        return FileType::Video;
    if (imageExtensions.contains(extension, Qt::CaseInsensitive))
        return FileType::Image;
    return FileType::Other;
}
