#include <app/LumoraGuiApplication.h>
#include <app/LumoraRendererQt.h>
#include <app/LumoraWindowQt.h>
#include <app/MainWindow.h>
#include <app/RendererInitializer.h>

#include <QDebug>
#include <QIcon>
#include <QSettings>
#include <QtQml/qqmlextensionplugin.h>

#include <exception>
#include <memory>

Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

int main(int argc, char** argv)
{
    qputenv("QSG_RHI_BACKEND", "vulkan");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    LumoraGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Vistrel_Presenter"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.4.18"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    // Declared so that they go in reverse: the initializer (with the renderer) first, then the
    // main window with the render window, and only then the Qt Vulkan instance that window uses.
    std::unique_ptr<LumoraWindowQt> vulkanWindow;
    std::unique_ptr<tvk::qt::MainWindow> mainWindow;
    std::unique_ptr<tvk::qt::RendererInitializer<LumoraWindowQt, LumoraRendererQt>> initializer;
    try {
        mainWindow = std::make_unique<tvk::qt::MainWindow>(
            QStringLiteral("Vistrel Presenter - v0.4.18 - 2025-12-10 -- "), QSize(1920, 1080));
        vulkanWindow = std::make_unique<LumoraWindowQt>();
        mainWindow->setRenderWindow(vulkanWindow->window());
        mainWindow->show();
        initializer = std::make_unique<tvk::qt::RendererInitializer<LumoraWindowQt, LumoraRendererQt>>(
            mainWindow.get(), vulkanWindow.get());
    } catch (const std::exception& error) {
        qCritical() << "Vistrel Presenter cannot start:" << error.what();
        return 1;
    }
    return app.exec();
}
