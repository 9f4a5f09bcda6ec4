/*
 * Offers the 3D cursor's look to QML as the singleton Cursor and reports changes of type and
 * display mode in the renderer's types. The enums declared here give QML names to use; the fields
 * hold bare integers, cast to these enums for the getters and to the tvk ones for the signals.
 * Setting the hue sets the tint, not the other way round.
 */
#pragma once

#include <renderer/lumora/CursorDisplayMode.h>
#include <renderer/lumora/CursorType.h>

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The 3D cursor's menu settings, kept across runs in the "cursor" settings group.
class CursorController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(Cursor)

    Q_PROPERTY(CursorType cursor READ cursor WRITE setCursorType NOTIFY cursorChanged)
    Q_PROPERTY(CursorDisplayMode displayMode READ displayMode WRITE setDisplayMode NOTIFY displayModeChanged)
    Q_PROPERTY(float scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY cursorScaleChanged)
    Q_PROPERTY(float hue READ hue WRITE setHue NOTIFY cursorHueChanged)
    Q_PROPERTY(QColor cursorTint READ cursorTint WRITE setCursorTint NOTIFY cursorTintChanged)

public:
    // These numbers are saved and also cast to tvk::CursorType, so they must not be renumbered on
    // their own.
    enum class CursorType { Ball = 0, Cross = 1, CrossHair = 2, Dot = 3, Sphere = 4 };
    Q_ENUM(CursorType)
    enum class CursorDisplayMode { Both = 0, ThreeDimensionalOnly = 1, SystemCursorOnly = 2 };
    Q_ENUM(CursorDisplayMode)

    explicit CursorController(QObject* parent = nullptr);

    CursorType cursor() const { return static_cast<CursorType>(m_cursorType); }
    CursorDisplayMode displayMode() const { return static_cast<CursorDisplayMode>(m_displayMode); }
    float scaleFactor() const { return m_scaleFactor; }
    float hue() const { return m_hue; }
    QColor cursorTint() const { return m_tint; }

    void setCursorType(CursorType value);
    void setDisplayMode(CursorDisplayMode value);
    void setScaleFactor(float value);
    void setHue(float value);
    // Does not touch the hue, so the two can differ afterwards.
    void setCursorTint(const QColor& value);

    // Both -> 3D only -> system cursor only -> Both; an unknown stored value becomes Both.
    Q_INVOKABLE void cycleDisplayMode();

    static constexpr float kDefaultHue = 167.0f;
    // Static, and so usable in the initialiser of m_tint before any field is needed.
    static QColor tintForHue(float hue);

Q_SIGNALS:
    void cursorChanged(tvk::CursorType cursorType);
    void displayModeChanged(tvk::CursorDisplayMode cursorType);
    void cursorScaleChanged(float scale);
    void cursorHueChanged(float hue);
    void cursorTintChanged(QColor color);

private:
    void save() const;
    void load();

    int m_cursorType = static_cast<int>(CursorType::Ball);
    int m_displayMode = static_cast<int>(CursorDisplayMode::ThreeDimensionalOnly);
    float m_scaleFactor = 1.0f;
    QColor m_tint = tintForHue(kDefaultHue);
    float m_hue = kDefaultHue;
    // Becomes true once load() returns; until then save() writes nothing, though the setters still
    // emit.
    bool m_loaded = false;
};
