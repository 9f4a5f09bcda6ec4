#pragma once

#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

// The controllers' change test: a setter stores and announces only a value that differs.
namespace ValueStore {

template <typename T> bool storeIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// A float that is not finite is no change: a NaN would compare unequal on every write (and be
// saved and loaded back as "nan"), an infinity would only ever stand for a bound.
inline bool storeIfChanged(float& member, float value)
{
    if (!std::isfinite(value) || member == value)
        return false;
    member = value;
    return true;
}

// Qt's fuzzy float comparison: unchanged when the difference is within 1e-5 of the smaller magnitude.
inline bool storeIfFuzzyChanged(float& member, float value)
{
    if (!std::isfinite(value) || qFuzzyCompare(member, value))
        return false;
    member = value;
    return true;
}

// The value brought into [low, high]; one that is not finite stays so (std::clamp lets a NaN
// through, and an infinity is refused by the stores above rather than taken as a bound).
inline float clampFinite(float value, float low, float high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : value;
}

// A stored float, or the fallback when the key is missing or holds no finite number.
inline float storedFloat(const QSettings& settings, const QString& key, float fallback)
{
    const float value = settings.value(key, fallback).toFloat();
    return std::isfinite(value) ? value : fallback;
}

} // namespace ValueStore
