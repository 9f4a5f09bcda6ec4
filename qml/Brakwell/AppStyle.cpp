/*
 * Builds the dark palette and the fonts that the header's getters return, and checks Qt Quick's
 * backend.
 */
#include "AppStyle.h"

#include <QQuickWindow>

AppStyle::AppStyle(QObject* parent)
    : QObject(parent), m_fontH1("Segoe UI", 40), m_fontH2("Segoe UI", 30), m_fontDefault("Segoe UI", 11),
      m_fontButton("Segoe UI", 10)
{
    // QPalette::All writes the active, inactive and disabled groups alike, so disabled text is as
    // white as enabled text; roles not listed keep Qt's default.
    const auto set = [this](QPalette::ColorRole role, const QColor& color) {
        m_palette.setBrush(QPalette::All, role, QBrush(color));
    };
    set(QPalette::Window, QColor(53, 53, 53));
    set(QPalette::WindowText, Qt::white);
    set(QPalette::Base, QColor(25, 25, 25));
    set(QPalette::AlternateBase, QColor(53, 53, 53));
    set(QPalette::ToolTipBase, Qt::white);
    set(QPalette::ToolTipText, Qt::white);
    set(QPalette::Text, Qt::white);
    set(QPalette::Button, QColor(40, 40, 40));
    set(QPalette::ButtonText, Qt::white);
    set(QPalette::BrightText, Qt::red);
    set(QPalette::Link, QColor(42, 130, 218));
    set(QPalette::Highlight, QColor(42, 130, 218));
    set(QPalette::HighlightedText, Qt::black);
}

bool AppStyle::softwareRendered()
{
    // True only for this exact backend name; a software driver beneath a hardware backend does not
    // count.
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}
