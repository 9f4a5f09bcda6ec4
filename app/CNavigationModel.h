#pragma once

#include <app/ModelNavParameters.h>
#include <app/Navlib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tvk {

class StereoCamera;

// The application's side of the navigation library: answers the library's reads and writes of
// the camera, the model box and the pivot, and pushes values when they change on this side.
// GUI thread only; the library is opened single-threaded and calls back on this thread.
class CNavigationModel
{
public:
    CNavigationModel(StereoCamera* camera, std::shared_ptr<ModelNavParameters> parameters, navlib::Api api);
    ~CNavigationModel();

    CNavigationModel(const CNavigationModel&) = delete;
    CNavigationModel& operator=(const CNavigationModel&) = delete;

    // Opens the connection; throws std::system_error when the library is missing or refuses.
    void enableNavigation();
    void disableNavigation();
    bool isNavigationEnabled() const { return m_connection.has_value(); }

    void setPivotUser(bool user);
    void setSensitivity(float sensitivity);
    void setTracking(bool tracking);
    void viewChanged();
    void modelChanged();

    // The property accessors the library calls; unknown properties answer InvalidFunction.
    navlib::Result read(std::string_view property, navlib::Value& value) const;
    navlib::Result write(std::string_view property, const navlib::Value& value);

private:
    void push(const char* property);
    void pushValue(const char* property, const navlib::Value& value);

    navlib::Result readCameraAffine(navlib::Value& value) const;
    navlib::Result readViewTarget(navlib::Value& value) const;
    navlib::Result readFieldOfView(navlib::Value& value) const;
    navlib::Result readFocusDistance(navlib::Value& value) const;
    navlib::Result readFrustum(navlib::Value& value) const;
    navlib::Result readPivotPosition(navlib::Value& value) const;
    navlib::Result readModelExtents(navlib::Value& value) const;
    navlib::Result readUnitsToMeters(navlib::Value& value) const;
    navlib::Result readCoordinateSystem(navlib::Value& value) const;
    navlib::Result readFrontView(navlib::Value& value) const;

    navlib::Result writeCameraAffine(const navlib::Value& value);
    navlib::Result writePivotPosition(const navlib::Value& value);
    navlib::Result writeActiveCommand(const navlib::Value& value);
    navlib::Result writeMotion(const navlib::Value& value);

    struct Property;
    static std::span<const Property> propertyTable();
    static const Property* findProperty(std::string_view name);

    StereoCamera* m_camera;
    std::shared_ptr<ModelNavParameters> m_parameters;
    navlib::Api m_api;
    std::map<std::string, std::function<void()>> m_commandHandlers;
    bool m_motion = false;
    float m_sensitivity = 5.0f;
    bool m_targetValid = false;
    std::string m_profileName = "Tarnwick";
    std::optional<navlib::Handle> m_connection;
};

} // namespace tvk
