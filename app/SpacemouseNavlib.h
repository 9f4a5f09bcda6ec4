#pragma once

#include <app/CNavigationModel.h>
#include <app/Spacemouse.h>

#include <memory>

namespace tvk {

class StereoCamera;
struct ModelNavParameters;

// SpaceMouse navigation through the navigation library. When the library is missing or cannot
// connect, construction says so on standard error and the object stays usable with navigation
// off: every push then does nothing.
class SpacemouseNavlib : public Spacemouse
{
public:
    SpacemouseNavlib(StereoCamera* camera, std::shared_ptr<ModelNavParameters> parameters,
                     navlib::Api api = navlib::loadApi());

    void setPivotUser(bool user) override;
    void setSensitivity(float sensitivity) override;
    void setTracking(bool tracking) override;
    void viewChanged() override;
    void modelChanged() override;

    bool isNavigationEnabled() const { return m_model.isNavigationEnabled(); }

private:
    CNavigationModel m_model;
};

} // namespace tvk
