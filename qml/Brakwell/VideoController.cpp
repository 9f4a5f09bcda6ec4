/*
 * Keeps the playback state and announces each change with its new value; a notification that
 * repeats the stored value emits nothing.
 */
#include "VideoController.h"

#include "ValueStore.h"

using ValueStore::storeIfChanged;

void VideoController::setPaused(bool paused)
{
    if (storeIfChanged(m_paused, paused))
        Q_EMIT pausedChanged(m_paused);
}

void VideoController::setDuration(double seconds)
{
    if (storeIfChanged(m_duration, seconds))
        Q_EMIT durationChanged(m_duration);
}

void VideoController::setCurrentTimestamp(double seconds)
{
    // Compared exactly, without the fuzzy margin used for zoom, so even a tiny step in time is
    // announced.
    if (storeIfChanged(m_currentTimestamp, seconds))
        Q_EMIT currentTimestampChanged(m_currentTimestamp);
}

void VideoController::setIsDecoding(bool decoding)
{
    if (storeIfChanged(m_isDecoding, decoding))
        Q_EMIT isDecodingChanged(m_isDecoding);
}
