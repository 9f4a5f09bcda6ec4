#include <app/PresenterProgram.h>

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tvk::qt {

PresenterProgram::PresenterProgram()
{
    // The Vulkan window comes first: its adapter decides how the side menu is drawn. Drawn through
    // a CPU device, the menu makes Qt compose and present the whole main window through that
    // device whenever it changes (every frame while a video plays); Qt Quick's software renderer
    // repaints only what changed.
    m_vulkanWindow = std::make_unique<LumoraWindowQt>();
    if (m_vulkanWindow->defaultAdapterIsCpu())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    m_mainWindow = std::make_unique<MainWindow>(QStringLiteral("Vistrel Presenter - v0.4.18 - 2025-12-10 -- "),
                                                QSize(1920, 1080));
    m_mainWindow->setRenderWindow(m_vulkanWindow->window());
    m_mainWindow->show();
    m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), m_vulkanWindow.get());
}

PresenterProgram::~PresenterProgram()
{
    m_initializer.reset();
    m_mainWindow.reset();
    m_vulkanWindow.reset();
}

} // namespace tvk::qt
