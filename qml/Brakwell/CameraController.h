/*
 * Exposes the stereo view's settings to QML as the singleton Camera. Each writable property joins
 * a getter, a setter and a signal that carries the new value, while constant properties hand out
 * the defaults. The two modes are kept as integers and cast to their enums on the way out. The
 * field of view has two sources, setFov() and a private slot that derives it from screen height
 * and viewing distance; whichever stored a value last counts.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The stereo camera's menu settings, kept across runs in the "camera" settings group.
class CameraController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(Camera)

    Q_PROPERTY(float eyeDistance READ eyeDistance WRITE setEyeDistance NOTIFY eyeDistanceChanged)
    Q_PROPERTY(bool flipped READ flipped WRITE setFlipped NOTIFY flippedChanged)
    Q_PROPERTY(bool separationBasedOnFocusDistance READ separationBasedOnFocusDistance WRITE
                   setSeparationBasedOnFocusDistance NOTIFY separationBasedOnFocusDistanceChanged)
    Q_PROPERTY(int separationBasedOnFocusDistanceDivider READ separationBasedOnFocusDistanceDivider WRITE
                   setSeparationBasedOnFocusDistanceDivider NOTIFY separationBasedOnFocusDistanceDividerChanged)
    Q_PROPERTY(DisplayMode displayMode READ displayMode WRITE setDisplayMode NOTIFY displayModeChanged)
    Q_PROPERTY(StereoMode stereoMode READ stereoMode WRITE setStereoMode NOTIFY stereoModeChanged)
    Q_PROPERTY(bool autoFocus READ autoFocus WRITE setAutoFocus NOTIFY autoFocusChanged)
    Q_PROPERTY(bool showAutoFocusArea READ showAutoFocusArea WRITE setShowAutoFocusArea NOTIFY
                   showAutoFocusAreaChanged)
    Q_PROPERTY(bool showFocusPlane READ showFocusPlane WRITE setShowFocusPlane NOTIFY showFocusPlaneChanged)
    Q_PROPERTY(float focusDistance READ focusDistance WRITE setFocusDistance NOTIFY focusDistanceChanged)
    Q_PROPERTY(float popOut READ popOut WRITE setPopOut NOTIFY popOutChanged)
    Q_PROPERTY(float fov READ fov WRITE setFov NOTIFY fovChanged)
    Q_PROPERTY(bool fovByPhysicalDim READ fovByPhysicalDim WRITE setFovByPhysicalDim NOTIFY fovByPhysicalDimChanged)
    Q_PROPERTY(float screenHeight READ screenHeight WRITE setScreenHeight NOTIFY screenHeightChanged)
    Q_PROPERTY(float viewerDistance READ viewerDistance WRITE setViewerDistance NOTIFY viewerDistanceChanged)

    Q_PROPERTY(float eyeDistanceDefaultValue READ eyeDistanceDefaultValue CONSTANT)
    Q_PROPERTY(int separationBasedOnFocusDistanceDividerDefaultValue READ separationBasedOnFocusDistanceDividerDefaultValue CONSTANT)
    Q_PROPERTY(float focusDistanceDefaultValue READ focusDistanceDefaultValue CONSTANT)
    Q_PROPERTY(float popOutDefaultValue READ popOutDefaultValue CONSTANT)
    Q_PROPERTY(float screenHeightDefaultValue READ screenHeightDefaultValue CONSTANT)
    Q_PROPERTY(float viewerDistanceDefaultValue READ viewerDistanceDefaultValue CONSTANT)
    Q_PROPERTY(float fovDefaultValue READ fovDefaultValue CONSTANT)

public:
    // The numbers are written to the settings, so renumbering or reusing one changes what an
    // already saved mode means. New modes need new numbers.
    enum class DisplayMode { Stereo = 0, Mono = 1, Left = 2, Right = 3 };
    Q_ENUM(DisplayMode)
    enum class StereoMode { ToeIn = 0, AsymmetricFrustum = 1 };
    Q_ENUM(StereoMode)

    explicit CameraController(QObject* parent = nullptr);

    float eyeDistance() const { return m_eyeDistance; }
    bool flipped() const { return m_flipped; }
    bool separationBasedOnFocusDistance() const { return m_separationBasedOnFocusDistance; }
    int separationBasedOnFocusDistanceDivider() const { return m_divider; }
    // Casts the raw number back without a range check: a stored 7 comes out as DisplayMode(7), so
    // a switch over the result needs a default branch.
    DisplayMode displayMode() const { return static_cast<DisplayMode>(m_displayMode); }
    StereoMode stereoMode() const { return static_cast<StereoMode>(m_stereoMode); }
    bool autoFocus() const { return m_autoFocus; }
    bool showAutoFocusArea() const { return m_showAutoFocusArea; }
    bool showFocusPlane() const { return m_showFocusPlane; }
    float focusDistance() const { return m_focusDistance; }
    float popOut() const { return m_popOut; }
    float fov() const { return m_fov; }
    bool fovByPhysicalDim() const { return m_fovByPhysicalDim; }
    float screenHeight() const { return m_screenHeight; }
    float viewerDistance() const { return m_viewerDistance; }

    float eyeDistanceDefaultValue() const { return kEyeDistanceDefault; }
    int separationBasedOnFocusDistanceDividerDefaultValue() const { return kDividerDefault; }
    float focusDistanceDefaultValue() const { return kFocusDistanceDefault; }
    float popOutDefaultValue() const { return kPopOutDefault; }
    float screenHeightDefaultValue() const { return kScreenHeightDefault; }
    float viewerDistanceDefaultValue() const { return kViewerDistanceDefault; }
    float fovDefaultValue() const { return kFovDefault; }

    // Setters emit and save only on a change. Eye distance is clamped to 0.001 to 0.5, focus
    // distance to 0.1 to 100 and pop-out to -100 to 100; field of view, screen height, viewer
    // distance and divider are stored as given.
    void setEyeDistance(float value);
    void setFlipped(bool value);
    void setSeparationBasedOnFocusDistance(bool value);
    void setSeparationBasedOnFocusDistanceDivider(int value);
    void setDisplayMode(DisplayMode value);
    void setStereoMode(StereoMode value);
    void setAutoFocus(bool value);
    void setShowAutoFocusArea(bool value);
    void setShowFocusPlane(bool value);
    void setFocusDistance(float value);
    void setPopOut(float value);
    void setFov(float value);
    // Turning this on replaces the current field of view with the computed one; turning it off
    // does not bring the earlier one back.
    void setFovByPhysicalDim(bool value);
    void setScreenHeight(float value);
    void setViewerDistance(float value);

    // Each default serves three places: the field's initialiser, the fallback in load() and the
    // default property for QML. Changing it here alters all three, but a value already saved stays
    // in force.
    static constexpr float kEyeDistanceDefault = 0.06f;
    static constexpr int kDividerDefault = 30;
    static constexpr float kFocusDistanceDefault = 10.0f;
    static constexpr float kPopOutDefault = 0.0f;
    static constexpr float kScreenHeightDefault = 0.4f;
    static constexpr float kViewerDistanceDefault = 1.0f;
    // The height and distance defaults above would give about 43.6 degrees instead. A first start
    // still has 40, since loading values equal to the initialisers is no change and triggers no
    // calculation.
    static constexpr float kFovDefault = 40.0f;

Q_SIGNALS:
    void eyeDistanceChanged(float eyeDistance);
    void flippedChanged(bool flipped);
    void separationBasedOnFocusDistanceChanged(bool enabled);
    void separationBasedOnFocusDistanceDividerChanged(int divider);
    // The enum carries its class name because moc records the type as spelled, and the qualified
    // name is the one the meta-object system can match.
    void displayModeChanged(CameraController::DisplayMode displayMode);
    void stereoModeChanged(CameraController::StereoMode stereoMode);
    void autoFocusChanged(bool autoFocus);
    void showAutoFocusAreaChanged(bool show);
    void showFocusPlaneChanged(bool show);
    void focusDistanceChanged(float focusDistance);
    void popOutChanged(float popOut);
    void fovChanged(float fov);
    void fovByPhysicalDimChanged(bool enabled);
    void screenHeightChanged(float screenHeight);
    void viewerDistanceChanged(float viewerDistance);
    // Asks whoever drives the camera to frame the whole scene.
    void viewAll();

private Q_SLOTS:
    // Runs on a new height or distance and when fovByPhysicalDim turns on. A result that is not
    // finite is dropped and m_fov stays.
    void updateFovFromPhysicalDim();

private:
    // Can be const although it writes settings, because it changes no field. It returns at once
    // while m_loaded is false.
    void save() const;
    void load();

    // Held as int because the settings store a plain number; the setter and getter convert from
    // and to the enum.
    int m_displayMode = static_cast<int>(DisplayMode::Stereo);
    int m_stereoMode = static_cast<int>(StereoMode::AsymmetricFrustum);
    // The setters compare against these initialisers during load(), so a stored value equal to its
    // default emits nothing.
    float m_eyeDistance = kEyeDistanceDefault;
    bool m_flipped = false;
    bool m_autoFocus = true;
    bool m_showAutoFocusArea = true;
    float m_focusDistance = kFocusDistanceDefault;
    float m_popOut = kPopOutDefault;
    // In degrees when computed from the screen; setFov() stores whatever it is given.
    float m_fov = kFovDefault;
    bool m_fovByPhysicalDim = false;
    float m_screenHeight = kScreenHeightDefault;
    float m_viewerDistance = kViewerDistanceDefault;
    bool m_separationBasedOnFocusDistance = true;
    bool m_showFocusPlane = false;
    int m_divider = kDividerDefault;
    // False while the constructor loads: the loads go through the setters but must not save.
    bool m_loaded = false;
};
