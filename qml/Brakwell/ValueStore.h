#pragma once

#include <QtGlobal>

// The controllers' change test: a setter stores and announces only a value that differs.
namespace ValueStore {

template <typename T>
bool storeIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// Qt's fuzzy float comparison: unchanged when the difference is within 1e-5 of the smaller magnitude.
inline bool storeIfFuzzyChanged(float& member, float value)
{
    if (qFuzzyCompare(member, value))
        return false;
    member = value;
    return true;
}

} // namespace ValueStore
