/*
 * Keeps display switches and picture values and announces their changes by signal. Only the
 * frustum view, wireframe and render statistics switches go to the settings; the rest change in
 * memory and are not saved here. Side by side and top/bottom can both be off but not both on,
 * which their two setters ensure together.
 */
#include "MiscController.h"

#include "ValueStore.h"

#include <QSettings>

using ValueStore::storeIfChanged;

MiscController::MiscController(QObject* parent) : QObject(parent)
{
    load();
    m_loaded = true;
}

void MiscController::load()
{
    QSettings settings;
    setFrustumViewEnabled(settings.value("misc/frustum_view_enabled", false).toBool());
    setWireframeEnabled(settings.value("misc/wireframe_enabled", false).toBool());
    setShowRenderStats(settings.value("misc/show_render_stats", false).toBool());
}

void MiscController::save() const
{
    // Setters called from load() end here, as m_loaded is still false.
    if (!m_loaded)
        return;
    QSettings settings;
    settings.setValue("misc/frustum_view_enabled", m_frustumViewEnabled);
    settings.setValue("misc/wireframe_enabled", m_wireframeEnabled);
    settings.setValue("misc/show_render_stats", m_showRenderStats);
}

void MiscController::setFrustumViewEnabled(bool value)
{
    if (storeIfChanged(m_frustumViewEnabled, value)) {
        Q_EMIT frustumViewEnabledChanged(m_frustumViewEnabled);
        save();
    }
}

void MiscController::setWireframeEnabled(bool value)
{
    if (storeIfChanged(m_wireframeEnabled, value)) {
        Q_EMIT wireframeEnabledChanged(m_wireframeEnabled);
        save();
    }
}

void MiscController::setSideBySide(bool value)
{
    if (!storeIfChanged(m_sideBySide, value))
        return;
    // The other flag is cleared directly, not through setTopBottom(). Handlers of
    // topBottomChanged(false) already see sideBySide() return true.
    if (m_sideBySide && m_topBottom) {
        m_topBottom = false;
        Q_EMIT topBottomChanged(false);
    }
    Q_EMIT sideBySideChanged(m_sideBySide);
}

void MiscController::setTopBottom(bool value)
{
    if (!storeIfChanged(m_topBottom, value))
        return;
    // With side by side on, this call turns it off and emits sideBySideChanged(false). As
    // m_sideBySide is then false, the nested call leaves m_topBottom alone, and
    // topBottomChanged(true) follows.
    if (m_topBottom && m_sideBySide)
        setSideBySide(false);
    Q_EMIT topBottomChanged(m_topBottom);
}

void MiscController::setStretch(bool value)
{
    if (storeIfChanged(m_stretch, value))
        Q_EMIT stretchChanged(m_stretch);
}

void MiscController::setShowRenderStats(bool value)
{
    if (storeIfChanged(m_showRenderStats, value)) {
        Q_EMIT showRenderStatsChanged(m_showRenderStats);
        save();
    }
}

// Takes the value as given: no range is enforced here and no save follows.
void MiscController::setEvGain(float value)
{
    if (storeIfChanged(m_evGain, value))
        Q_EMIT evGainChanged(m_evGain);
}

void MiscController::setLightIntensity(float value)
{
    if (storeIfChanged(m_lightIntensity, value))
        Q_EMIT lightIntensityChanged(m_lightIntensity);
}

void MiscController::setContrast(float value)
{
    if (storeIfChanged(m_contrast, value))
        Q_EMIT contrastChanged(m_contrast);
}

void MiscController::setFlipEyesForAsset(bool value)
{
    if (storeIfChanged(m_flipEyesForAsset, value))
        Q_EMIT flipEyesForAssetChanged(m_flipEyesForAsset);
}
