/*
 * Sets up the process, builds the presenter and runs the event loop; an exception during
 * construction is logged and ends the process with code 1.
 */
#include <app/LumoraGuiApplication.h>
#include <app/PresenterProgram.h>

#include <QDebug>
#include <QIcon>
#include <QSettings>
#include <QtQml/qqmlextensionplugin.h>

#include <exception>
#include <memory>

Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

int main(int argc, char** argv)
{
    // This and the rounding policy must come before the application object, which reads such
    // settings as it starts.
    qputenv("QSG_RHI_BACKEND", "vulkan");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    LumoraGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Vistrel_Presenter"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.4.18"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    // Declared after app, so it is destroyed first, while the application object still exists.
    std::unique_ptr<tvk::qt::PresenterProgram> program;
    try {
        program = std::make_unique<tvk::qt::PresenterProgram>();
    } catch (const std::exception& error) {
        qCritical() << "Vistrel Presenter cannot start:" << error.what();
        return 1;
    }
    return app.exec();
}
