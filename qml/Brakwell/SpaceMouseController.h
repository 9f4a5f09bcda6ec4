/*
 * Offers QML the state of 3D-mouse navigation. QML may write the sensitivity and tracking, but
 * enabled has no WRITE accessor and changes only through setEnabled() from C++. Each signal
 * carries the value already stored, so a handler may use either its argument or the property.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// State and settings of 3D-mouse navigation; nothing here is kept across runs.
class SpaceMouseController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(SpaceMouse)

    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(float sensitivity READ sensitivity WRITE setSensitivity NOTIFY sensitivityChanged)
    Q_PROPERTY(float defaultSensitivity READ defaultSensitivity CONSTANT)
    Q_PROPERTY(bool tracking READ tracking WRITE setTracking NOTIFY trackingChanged)

public:
    explicit SpaceMouseController(QObject* parent = nullptr) : QObject(parent) {}

    bool enabled() const { return m_enabled; }
    float sensitivity() const { return m_sensitivity; }
    float defaultSensitivity() const { return kDefaultSensitivity; }
    bool tracking() const { return m_tracking; }

    // For the application shell, once the navigation has been set up.
    void setEnabled(bool enabled);
    // NaN and infinities are ignored; no range is applied, so zero and negative values are stored.
    void setSensitivity(float sensitivity);
    void setTracking(bool tracking);

    static constexpr float kDefaultSensitivity = 5.0f;

Q_SIGNALS:
    void enabledChanged(bool enabled);
    void sensitivityChanged(float sensitivity);
    void trackingChanged(bool tracking);

private:
    // Stays false until setEnabled(true) is called.
    bool m_enabled = false;
    float m_sensitivity = kDefaultSensitivity;
    bool m_tracking = false;
};
