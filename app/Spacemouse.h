#pragma once

namespace tvk {

// The shell's interface to a 3D-mouse navigation; the base does nothing.
class Spacemouse
{
public:
    virtual ~Spacemouse() = default;

    virtual void setPivotUser(bool) {}
    virtual void setSensitivity(float) {}
    virtual void setTracking(bool) {}
    virtual void viewChanged() {}
    virtual void modelChanged() {}
};

} // namespace tvk
