/*
 * Passes each call on to the navigation model held as a member, and turns a failed connection at
 * construction into a message on standard error.
 */
#include <app/SpacemouseNavlib.h>

#include <iostream>
#include <system_error>

namespace tvk {

SpacemouseNavlib::SpacemouseNavlib(StereoCamera* camera, std::shared_ptr<ModelNavParameters> parameters,
                                   navlib::Api api)
    : m_model(camera, std::move(parameters), api)
{
    // Only std::system_error is absorbed here; any other exception leaves the constructor, and no
    // object comes into being.
    try {
        m_model.enableNavigation();
    } catch (const std::system_error& error) {
        std::cerr << "Could not enable Spacemouse, are the drivers installed? :" << error.what() << std::endl;
    }
}

void SpacemouseNavlib::setPivotUser(bool user)
{
    m_model.setPivotUser(user);
}

void SpacemouseNavlib::setSensitivity(float sensitivity)
{
    m_model.setSensitivity(sensitivity);
}

void SpacemouseNavlib::setTracking(bool tracking)
{
    m_model.setTracking(tracking);
}

void SpacemouseNavlib::viewChanged()
{
    m_model.viewChanged();
}

void SpacemouseNavlib::modelChanged()
{
    m_model.modelChanged();
}

} // namespace tvk
