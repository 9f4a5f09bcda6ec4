#pragma once

#include <cstddef>
#include <cstdint>

// The navigation library's C interface as this program calls it: its value types, the property
// accessors it is handed, and the table of its five entry points, resolved by name at start-up.
namespace tvk::navlib {

using Result = uint32_t;
using Handle = uint64_t;

constexpr Result Ok = 0;
// The answers the navigation model gives for properties it does not support.
constexpr Result InvalidFunction = 0x80040001;
constexpr Result NoData = 0x80040028;
constexpr Result NotSupported = 0x80040078;

enum class ValueType : uint32_t
{
    None,
    Bool,
    Long,
    Double,
    Point,
    Box,
    Matrix,  // 16 doubles, column by column
    Frustum, // left, right, bottom, top, near, far
    String,
};

struct Value
{
    ValueType type = ValueType::None;
    union {
        bool boolean;
        long integer;
        double real;
        double point[3];
        double box[6]; // min x, y, z, then max x, y, z
        double matrix[16];
        double frustum[6];
        struct
        {
            const char* data;
            std::size_t size;
        } string;
    };
};

// An accessor answers a read with Ok and a value, or with a failure code and no value; a write
// returns Ok when it accepted the value. `param` is the one given in the Accessor record.
using ReadFunction = Result (*)(void* param, const char* property, Value* value);
using WriteFunction = Result (*)(void* param, const char* property, const Value* value);

struct Accessor
{
    const char* name;
    ReadFunction read;   // null when the property cannot be read
    WriteFunction write; // null when the property cannot be written
    void* param;
};

struct CreateOptions
{
    uint32_t size = sizeof(CreateOptions);
    bool multiThreaded = false;
    uint32_t options = 0;
};
static_assert(sizeof(CreateOptions) == 12);

struct Api
{
    Result (*NlCreate)(Handle* handle, const char* profileName, const Accessor* accessors,
                       std::size_t accessorCount, const CreateOptions* options) = nullptr;
    Result (*NlClose)(Handle handle) = nullptr;
    Result (*NlReadValue)(Handle handle, const char* property, Value* value) = nullptr;
    Result (*NlWriteValue)(Handle handle, const char* property, const Value* value) = nullptr;
    Result (*NlGetType)(Handle handle, const char* property, ValueType* type) = nullptr;

    // True when every entry point was resolved.
    bool isComplete() const;
};

// Resolves the entry points from the library "TDxNavLib". When the library or any of its
// functions is missing, the returned table is empty and every call through it fails.
Api loadApi();

} // namespace tvk::navlib
