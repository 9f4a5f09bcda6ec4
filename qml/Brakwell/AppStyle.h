/*
 * Offers one set of colours and fonts to QML as the singleton Style, and to C++ through the same
 * getters. Most colours are looked up by role in a palette that the constructor fills, so
 * palette() and the single getters agree; three button and accent colours are fixed here instead.
 * Since every property is CONSTANT, QML bindings get no change signal, and a value that could vary
 * would need one.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

// The menu's colours and fonts, and the application's dark palette. Never changes.
class AppStyle : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(Style)

    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor base READ base CONSTANT)
    Q_PROPERTY(QColor alternateBase READ alternateBase CONSTANT)
    Q_PROPERTY(QColor toolTipBase READ toolTipBase CONSTANT)
    Q_PROPERTY(QColor toolTipText READ toolTipText CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor button READ button CONSTANT)
    Q_PROPERTY(QColor buttonHover READ buttonHover CONSTANT)
    Q_PROPERTY(QColor buttonDisabled READ buttonDisabled CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QColor brightText READ brightText CONSTANT)
    Q_PROPERTY(QColor link READ link CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor highlightedText READ highlightedText CONSTANT)
    Q_PROPERTY(QPalette palette READ palette CONSTANT)
    // Whether Qt Quick draws with its software renderer (chosen before the menu is made).
    Q_PROPERTY(bool softwareRendered READ softwareRendered CONSTANT)
    Q_PROPERTY(QFont fontH1 READ fontH1 CONSTANT)
    Q_PROPERTY(QFont fontH2 READ fontH2 CONSTANT)
    Q_PROPERTY(QFont fontDefault READ fontDefault CONSTANT)
    Q_PROPERTY(QFont fontButton READ fontButton CONSTANT)

public:
    // The default argument lets the QML engine create the singleton itself.
    explicit AppStyle(QObject* parent = nullptr);

    // color(role) reads the palette's current group; the groups hold equal brushes for the roles
    // used here, so it does not matter which is current. Window gives (53, 53, 53).
    QColor background() const { return m_palette.color(QPalette::Window); }
    QColor base() const { return m_palette.color(QPalette::Base); }
    QColor alternateBase() const { return m_palette.color(QPalette::AlternateBase); }
    QColor toolTipBase() const { return m_palette.color(QPalette::ToolTipBase); }
    QColor toolTipText() const { return m_palette.color(QPalette::ToolTipText); }
    QColor text() const { return m_palette.color(QPalette::Text); }
    QColor button() const { return m_palette.color(QPalette::Button); }
    QColor buttonHover() const { return QColor(69, 69, 69); }
    // A constant, because the palette's Disabled group would return the normal button grey of 40;
    // 58 lies between that and the hover grey of 69.
    QColor buttonDisabled() const { return QColor(58, 58, 58); }
    QColor accent() const { return QColor("#783DBC"); }
    QColor buttonText() const { return m_palette.color(QPalette::ButtonText); }
    QColor brightText() const { return m_palette.color(QPalette::BrightText); }
    QColor link() const { return m_palette.color(QPalette::Link); }
    QColor highlight() const { return m_palette.color(QPalette::Highlight); }
    QColor highlightedText() const { return m_palette.color(QPalette::HighlightedText); }
    QPalette palette() const { return m_palette; }
    // Static, so C++ can ask without an instance; it queries Qt on each call instead of storing
    // the answer.
    static bool softwareRendered();
    QFont fontH1() const { return m_fontH1; }
    QFont fontH2() const { return m_fontH2; }
    QFont fontDefault() const { return m_fontDefault; }
    QFont fontButton() const { return m_fontButton; }

private:
    QPalette m_palette;
    QFont m_fontH1;
    QFont m_fontH2;
    QFont m_fontDefault;
    QFont m_fontButton;
};
