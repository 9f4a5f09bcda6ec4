/*
 * Installs a Qt message handler for the lifetime of one object and keeps warning texts for
 * substring queries. The handler is a plain function that finds the object through a static
 * pointer, so keep just one alive at a time.
 */
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace shelltest {

// Collects Qt's warning lines while alive.
class WarningCapture
{
public:
    WarningCapture()
    {
        // Set before the handler is installed, because handle() dereferences it from the first
        // warning on.
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture()
    {
        // Reinstates the former handler before the pointer is cleared, for the same reason.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    // The number of lines holding `text`.
    int count(const std::string& text) const
    {
        int found = 0;
        for (const std::string& line : m_lines) {
            if (line.find(text) != std::string::npos)
                ++found;
        }
        return found;
    }
    bool contains(const std::string& text) const { return count(text) > 0; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Messages of other levels are dropped and not passed on to the previous handler.
        if (type == QtWarningMsg)
            s_current->m_lines.push_back(message.toStdString());
    }

    static inline WarningCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::vector<std::string> m_lines;
};

} // namespace shelltest
