#include "VideoController.h"

#include "ValueStore.h"

using ValueStore::storeIfChanged;

void VideoController::setPaused(bool paused)
{
    if (storeIfChanged(m_paused, paused))
        emit pausedChanged(m_paused);
}

void VideoController::setDuration(double seconds)
{
    if (storeIfChanged(m_duration, seconds))
        emit durationChanged(m_duration);
}

void VideoController::setCurrentTimestamp(double seconds)
{
    if (storeIfChanged(m_currentTimestamp, seconds))
        emit currentTimestampChanged(m_currentTimestamp);
}

void VideoController::setIsDecoding(bool decoding)
{
    if (storeIfChanged(m_isDecoding, decoding))
        emit isDecodingChanged(m_isDecoding);
}
