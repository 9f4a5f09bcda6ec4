/*
 * Lets QML show the playback state and ask for seeks. State comes in through the setters, of which
 * QML can reach only the one for paused. Seeks go the other way, as signals that change nothing
 * stored here: after seekAt(), currentTimestamp moves only when setCurrentTimestamp() is called.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Playback state of the current video and the menu's seek requests; nothing is kept across runs.
class VideoController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(Video)

    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double currentTimestamp READ currentTimestamp NOTIFY currentTimestampChanged)
    Q_PROPERTY(bool isDecoding READ isDecoding NOTIFY isDecodingChanged)

public:
    explicit VideoController(QObject* parent = nullptr) : QObject(parent) {}

    bool paused() const { return m_paused; }
    double duration() const { return m_duration; }
    double currentTimestamp() const { return m_currentTimestamp; }
    bool isDecoding() const { return m_isDecoding; }

    void setPaused(bool paused);
    // For the application shell, from the renderer's notifications.
    void setDuration(double seconds);
    void setCurrentTimestamp(double seconds);
    void setIsDecoding(bool decoding);

Q_SIGNALS:
    void pausedChanged(bool paused);
    void durationChanged(double duration);
    void currentTimestampChanged(double timestamp);
    // The three seek signals are requests raised from outside; no method of this class emits them.
    void seekForward();
    void seekBackward();
    void seekAt(double seconds);
    void isDecodingChanged(bool decoding);

private:
    bool m_paused = false;
    bool m_isDecoding = false;
    // Both times are in seconds and read 0 until first set.
    double m_duration = 0.0;
    double m_currentTimestamp = 0.0;
};
