/*
 * Gives QML the singleton Misc, a set of display switches and picture values with a change signal
 * for each. Writing a property runs its setter, which emits only when the value differs; three of
 * the switches are then saved as well. The defaults of the picture values come from callable
 * functions, unlike the switches, which simply start as false.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Display aids (kept in the "misc" settings group) and the per-asset picture settings, which
// live in each asset's sidecar file rather than in the settings.
class MiscController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(Misc)

    Q_PROPERTY(bool frustumViewEnabled READ frustumViewEnabled WRITE setFrustumViewEnabled NOTIFY
                   frustumViewEnabledChanged)
    Q_PROPERTY(bool wireframeEnabled READ wireframeEnabled WRITE setWireframeEnabled NOTIFY wireframeEnabledChanged)
    Q_PROPERTY(bool sideBySide READ sideBySide WRITE setSideBySide NOTIFY sideBySideChanged)
    Q_PROPERTY(bool topBottom READ topBottom WRITE setTopBottom NOTIFY topBottomChanged)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch NOTIFY stretchChanged)
    Q_PROPERTY(bool showRenderStats READ showRenderStats WRITE setShowRenderStats NOTIFY showRenderStatsChanged)
    Q_PROPERTY(float evGain READ evGain WRITE setEvGain NOTIFY evGainChanged)
    Q_PROPERTY(float lightIntensity READ lightIntensity WRITE setLightIntensity NOTIFY lightIntensityChanged)
    Q_PROPERTY(float contrast READ contrast WRITE setContrast NOTIFY contrastChanged)
    Q_PROPERTY(bool flipEyesForAsset READ flipEyesForAsset WRITE setFlipEyesForAsset NOTIFY flipEyesForAssetChanged)

public:
    // Loads the saved switches before it returns, so the getters are up to date at once.
    explicit MiscController(QObject* parent = nullptr);

    bool frustumViewEnabled() const { return m_frustumViewEnabled; }
    bool wireframeEnabled() const { return m_wireframeEnabled; }
    bool sideBySide() const { return m_sideBySide; }
    bool topBottom() const { return m_topBottom; }
    bool stretch() const { return m_stretch; }
    bool showRenderStats() const { return m_showRenderStats; }
    float evGain() const { return m_evGain; }
    float lightIntensity() const { return m_lightIntensity; }
    float contrast() const { return m_contrast; }
    bool flipEyesForAsset() const { return m_flipEyesForAsset; }

    // Saves on a change, as do setWireframeEnabled() and setShowRenderStats(); the other setters
    // leave the settings untouched.
    void setFrustumViewEnabled(bool value);
    void setWireframeEnabled(bool value);
    // Side by side and top/bottom exclude each other: setting one clears the other first.
    void setSideBySide(bool value);
    // Switching one of the two off does not switch the other on, so both can be false.
    void setTopBottom(bool value);
    void setStretch(bool value);
    void setShowRenderStats(bool value);
    void setEvGain(float value);
    void setLightIntensity(float value);
    void setContrast(float value);
    void setFlipEyesForAsset(bool value);

    // These three repeat the initialisers of m_evGain, m_lightIntensity and m_contrast below.
    // Change both places together, or the reported default would differ from the value at start.
    Q_INVOKABLE float evGainDefaultValue() const { return 0.0f; }
    Q_INVOKABLE float lightIntensityDefaultValue() const { return 0.5f; }
    Q_INVOKABLE float contrastDefaultValue() const { return 0.5f; }

Q_SIGNALS:
    void frustumViewEnabledChanged(bool enabled);
    void wireframeEnabledChanged(bool enabled);
    void sideBySideChanged(bool sideBySide);
    // Also emitted with false when setSideBySide(true) clears this mode.
    void topBottomChanged(bool topBottom);
    void stretchChanged(bool stretch);
    void showRenderStatsChanged(bool show);
    void evGainChanged(float evGain);
    void lightIntensityChanged(float lightIntensity);
    void contrastChanged(float contrast);
    void flipEyesForAssetChanged(bool flip);

private:
    void save() const;
    void load();

    bool m_frustumViewEnabled = false;
    bool m_wireframeEnabled = false;
    // At most one of this and m_topBottom is true once a setter has returned.
    bool m_sideBySide = false;
    bool m_topBottom = false;
    bool m_showRenderStats = false;
    bool m_stretch = false;
    bool m_flipEyesForAsset = false;
    float m_evGain = 0.0f;
    float m_lightIntensity = 0.5f;
    float m_contrast = 0.5f;
    // Turns true at the end of the constructor and stays so; it is what allows save() to write.
    bool m_loaded = false;
};
