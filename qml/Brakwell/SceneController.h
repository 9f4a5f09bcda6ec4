#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The side menu's link to the media and the scene: root folder, current file, the kind of
// asset loaded, mouse-navigation settings (kept in the "scene" group) and the file vocabulary.
class SceneController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(Scene)

    Q_PROPERTY(float mouseSensitivity READ mouseSensitivity WRITE setMouseSensitivity NOTIFY mouseSensitivityChanged)
    Q_PROPERTY(bool shiftPressed READ shiftPressed WRITE setShiftPressed NOTIFY shiftPressedChanged)
    Q_PROPERTY(float mousePressedX READ mousePressedX WRITE setMousePressedX NOTIFY mousePressedXChanged)
    Q_PROPERTY(bool lockMouseInPlace READ lockMouseInPlace WRITE setLockMouseInPlace NOTIFY lockMouseInPlaceChanged)
    Q_PROPERTY(float zoomAmount READ zoomAmount WRITE setZoomAmount NOTIFY zoomAmountChanged)
    Q_PROPERTY(float defaultZoomAmount READ defaultZoomAmount CONSTANT)
    Q_PROPERTY(QUrl rootFolder READ rootFolder NOTIFY rootFolderChanged)
    Q_PROPERTY(QUrl currentFile READ currentFile NOTIFY currentFileChanged)
    Q_PROPERTY(bool isModel READ isModel NOTIFY isModelChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY isVideoChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    enum class FileType { Model = 0, Video = 1, Image = 2, Other = 3 };
    Q_ENUM(FileType)

    static const QStringList modelExtensions;
    static const QStringList imageExtensions;
    static const QStringList videoExtensions;
    static const QStringList modelFolderNames;
    static const QStringList imageFolderNames;
    static const QStringList videoFolderNames;

    explicit SceneController(QObject* parent = nullptr);

    float mouseSensitivity() const { return m_mouseSensitivity; }
    bool shiftPressed() const { return m_shiftPressed; }
    float mousePressedX() const { return m_mousePressedX; }
    bool lockMouseInPlace() const { return m_lockMouseInPlace; }
    float zoomAmount() const { return m_zoomAmount; }
    float defaultZoomAmount() const { return kDefaultZoomAmount; }
    QUrl rootFolder() const { return m_rootFolder; }
    QUrl currentFile() const { return m_currentFile; }
    bool isModel() const { return m_isModel; }
    bool isVideo() const { return m_isVideo; }
    bool isLoading() const { return m_isLoading; }

    void setMouseSensitivity(float value);
    void setShiftPressed(bool value);
    void setMousePressedX(float value);
    void setLockMouseInPlace(bool value);
    void setZoomAmount(float value);

    // For the application shell only: QML sees these as read-only. The root folder set again
    // unchanged, as the user may choose it again, is listed anew: it may have changed where no
    // watch sees it.
    void setRootFolder(const QUrl& value);
    void setCurrentFile(const QUrl& value);
    void setIsModel(bool value);
    void setIsVideo(bool value);
    void setIsLoading(bool value);

    // Name filters for the files a folder lists, chosen from the folder's name.
    Q_INVOKABLE QStringList extensionFiltersForFolder(const QUrl& url) const;
    Q_INVOKABLE bool fileBelongsToFolder(const QUrl& folderUrl, const QUrl& fileUrl) const;
    // True when both are local and name the same folder ("a/." is "a").
    Q_INVOKABLE bool isSameFolder(const QUrl& a, const QUrl& b) const;
    // The URL under which Qt's folder model lists exactly this local folder.
    Q_INVOKABLE QUrl folderModelUrl(const QUrl& folderUrl) const;

    static bool canListFolder(const QString& path);
    static FileType fileTypeForExtension(const QString& extension);
    // "*.ext" then "*.EXT" for each extension, in list order.
    static QStringList makeNameFilters(const QStringList& extensions);

    static constexpr float kDefaultZoomAmount = 5.0f;
    static constexpr float kDefaultMouseSensitivity = 5.0f;

Q_SIGNALS:
    void OpenLoadModelDialog();
    void OpenFile(QUrl fileUrl);
    void mouseSensitivityChanged();
    void shiftPressedChanged();
    void mousePressedXChanged();
    void lockMouseInPlaceChanged();
    void zoomAmountChanged();
    void rootFolderChanged();
    void relistRootFolder();
    void currentFileChanged();
    void isModelChanged();
    void isVideoChanged();
    void isLoadingChanged();
    void nextFolder();
    void prevFolder();
    void nextItem();
    void prevItem();
    void selectFolder(int index);
    void selectItem(int index);

private:
    void save() const;
    void load();

    float m_mouseSensitivity = kDefaultMouseSensitivity;
    float m_mousePressedX = 0.0f;
    bool m_lockMouseInPlace = false;
    bool m_isModel = true;
    bool m_isVideo = false;
    bool m_isLoading = false;
    QUrl m_rootFolder;
    QUrl m_currentFile;
    bool m_shiftPressed = false;
    float m_zoomAmount = kDefaultZoomAmount;
    bool m_loaded = false;
};
