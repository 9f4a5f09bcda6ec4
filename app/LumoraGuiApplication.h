#pragma once

#include <OxGui/GuiApplication.h>

#include <QApplication>

// The Qt application that also holds the foundation's GUI application and pumps its loop: every
// delivered update event runs the foundation loop once without waiting and posts the next one,
// so the Qt loop never idles and the engine gets one turn per Qt loop iteration.
class LumoraGuiApplication : public QApplication
{
public:
    LumoraGuiApplication(int& argc, char** argv);
    ~LumoraGuiApplication() override;

    bool event(QEvent* event) override;
    void postUpdateEvent();

    OxGui::GuiApplication& guiApplication() { return m_guiApplication; }

private:
    OxGui::GuiApplication m_guiApplication;
};
