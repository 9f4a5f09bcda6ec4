/*
 * Answers the navigation library's reads of the camera, the model box and the pivot, and applies
 * the camera poses and pivots it writes back. One static table maps each property name to a reader
 * and a writer; both the library's C callbacks and push go through it, so a pushed value is the
 * one a read would give. enableNavigation registers the table and opens the connection; without
 * one, pushes do nothing. A motion write sets m_motion, which cuts down what viewChanged sends. A
 * refused write leaves the camera and the shared parameters as they were.
 */
#include <app/CNavigationModel.h>

#include <app/StereoCamera.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <OxUtils/Logging.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <system_error>
#include <vector>

namespace tvk {

using navlib::Result;
using navlib::Value;
using navlib::ValueType;

namespace {

// The helpers here set the type tag together with its field, because receivers such as writeMotion
// check the tag before they read the field.
Value boolValue(bool b)
{
    Value value;
    value.type = ValueType::Bool;
    value.boolean = b;
    return value;
}

Value doubleValue(double d)
{
    Value value;
    value.type = ValueType::Double;
    value.real = d;
    return value;
}

Value pointValue(const glm::vec3& p)
{
    Value value;
    value.type = ValueType::Point;
    for (int i = 0; i < 3; ++i)
        value.point[i] = p[i];
    return value;
}

// The flat array is column after column, as in glm: the element at column 3, row 0, the x
// translation of a pose, lands at index 12. writeCameraAffine unpacks with the same formula, so
// the two must change together.
Value matrixValue(const glm::mat4& m)
{
    Value value;
    value.type = ValueType::Matrix;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            value.matrix[column * 4 + row] = m[column][row];
    return value;
}

// Rejects infinities as well as NaN. The readers run it on finished results and the writers on raw
// input, so a bad number stops before it reaches the library or the camera.
bool allFinite(const double* values, int count)
{
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// The library calls these through C function pointers: no exception may cross back into it.
Result readAccessor(void* param, const char* property, Value* value)
{
    try {
        // param is the `this` that enableNavigation put into each accessor, so the model must stay
        // at its address while the connection is open.
        return static_cast<const CNavigationModel*>(param)->read(property, *value);
    } catch (const std::exception& e) {
        OX_ERROR(spdlog::default_logger(), "tvk::CNavigationModel::read", "Reading {} failed: {}", property,
                 e.what());
        return navlib::InvalidFunction;
    }
}

Result writeAccessor(void* param, const char* property, const Value* value)
{
    try {
        return static_cast<CNavigationModel*>(param)->write(property, *value);
    } catch (const std::exception& e) {
        OX_ERROR(spdlog::default_logger(), "tvk::CNavigationModel::write", "Writing {} failed: {}", property,
                 e.what());
        return navlib::InvalidFunction;
    }
}

bool allFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// One row of the table. The captureless lambdas in propertyTable convert to these plain function
// pointers, and as they are written inside a member function they may call the private readers and
// writers.
struct CNavigationModel::Property
{
    const char* name;
    Result (*read)(const CNavigationModel& model, Value& value);  // null: not registered for reading
    Result (*write)(CNavigationModel& model, const Value& value); // null: not registered for writing
};

// There are two ways to refuse. A null entry means that no callback is registered for that
// direction; a lambda that returns InvalidFunction, NotSupported or NoData is registered and gives
// that answer when called. A new property needs a row here, since registration and lookup both
// work from this table.
std::span<const CNavigationModel::Property> CNavigationModel::propertyTable()
{
    using M = CNavigationModel;
    // Static because the returned span and the pointers from findProperty refer to these rows
    // after the function has returned.
    static const Property properties[] = {
        {"view.affine", [](const M& m, Value& v) { return m.readCameraAffine(v); },
         [](M& m, const Value& v) { return m.writeCameraAffine(v); }},
        {"view.target", [](const M& m, Value& v) { return m.readViewTarget(v); },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"view.fov", [](const M& m, Value& v) { return m.readFieldOfView(v); },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"view.focusDistance", [](const M& m, Value& v) { return m.readFocusDistance(v); }, nullptr},
        {"view.frustum", [](const M& m, Value& v) { return m.readFrustum(v); },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"view.perspective", [](const M&, Value& v) { return v = boolValue(true), navlib::Ok; }, nullptr},
        {"view.rotatable", [](const M&, Value& v) { return v = boolValue(true), navlib::Ok; }, nullptr},
        {"view.extents", [](const M&, Value&) { return navlib::InvalidFunction; },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"view.constructionPlane", [](const M&, Value&) { return navlib::NotSupported; }, nullptr},
        {"pointer.position", [](const M&, Value&) { return navlib::InvalidFunction; },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"pivot.position", [](const M& m, Value& v) { return m.readPivotPosition(v); },
         [](M& m, const Value& v) { return m.writePivotPosition(v); }},
        {"pivot.user", [](const M&, Value& v) { return v = boolValue(false), navlib::Ok; },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"pivot.visible", [](const M&, Value& v) { return v = boolValue(true), navlib::Ok; },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"model.extents", [](const M& m, Value& v) { return m.readModelExtents(v); }, nullptr},
        {"model.unitsToMeters", [](const M& m, Value& v) { return m.readUnitsToMeters(v); }, nullptr},
        {"model.floorPlane", [](const M&, Value&) { return navlib::NoData; }, nullptr},
        {"selection.empty", [](const M&, Value& v) { return v = boolValue(true), navlib::Ok; }, nullptr},
        {"selection.extents", [](const M&, Value&) { return navlib::InvalidFunction; }, nullptr},
        {"selection.affine", [](const M&, Value&) { return navlib::InvalidFunction; },
         [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"coordinateSystem", [](const M& m, Value& v) { return m.readCoordinateSystem(v); }, nullptr},
        {"views.front", [](const M& m, Value& v) { return m.readFrontView(v); }, nullptr},
        {"hit.lookat", [](const M&, Value&) { return navlib::InvalidFunction; }, nullptr},
        {"hit.lookfrom", nullptr, [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"hit.direction", nullptr, [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"hit.aperture", nullptr, [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"hit.selectionOnly", nullptr, [](M&, const Value&) { return navlib::InvalidFunction; }},
        {"commands.activeCommand", nullptr, [](M& m, const Value& v) { return m.writeActiveCommand(v); }},
        {"settings.changed", nullptr, [](M&, const Value&) { return navlib::NoData; }},
        {"events.keyPress", nullptr, [](M&, const Value&) { return navlib::NoData; }},
        {"events.keyRelease", nullptr, [](M&, const Value&) { return navlib::NoData; }},
        {"motion", nullptr, [](M& m, const Value& v) { return m.writeMotion(v); }},
        {"transaction", nullptr, [](M&, const Value&) { return navlib::NoData; }},
    };
    return properties;
}

// Compares whole names, case included, and gives null for an unknown one; read and write turn that
// null into InvalidFunction.
const CNavigationModel::Property* CNavigationModel::findProperty(std::string_view name)
{
    for (const Property& property : propertyTable())
        if (name == property.name)
            return &property;
    return nullptr;
}

// The camera is borrowed and never deleted here. The parameters are shared, so a pivot written by
// the library is seen by the other holders too. No connection is opened yet.
CNavigationModel::CNavigationModel(StereoCamera* camera, std::shared_ptr<ModelNavParameters> parameters,
                                   navlib::Api api)
    : m_camera(camera), m_parameters(std::move(parameters)), m_api(api)
{
}

CNavigationModel::~CNavigationModel()
{
    disableNavigation();
}

// A second call while connected does nothing. m_connection is set only after NlCreate succeeds, so
// after a throw the model still counts as disabled and the call can be repeated.
void CNavigationModel::enableNavigation()
{
    if (m_connection)
        return;
    if (!m_api.isComplete())
        throw std::system_error(std::make_error_code(std::errc::no_such_device),
                                "the navigation library TDxNavLib is not available");

    std::vector<navlib::Accessor> accessors;
    // A direction without a handler is registered as null instead of a callback: "motion" gets
    // only a writer, "model.extents" only a reader.
    for (const Property& property : propertyTable())
        accessors.push_back({property.name, property.read ? readAccessor : nullptr,
                             property.write ? writeAccessor : nullptr, this});
    const navlib::CreateOptions options;
    navlib::Handle handle = 0;
    const Result result =
        m_api.NlCreate(&handle, m_profileName.c_str(), accessors.data(), accessors.size(), &options);
    if (result != navlib::Ok)
        throw std::system_error(static_cast<int>(result), std::system_category(), "NlCreate");
    m_connection = handle;
}

// Can be called repeatedly; the destructor relies on that when navigation was never enabled or is
// already closed. The handle is dropped after closing, so later pushes are ignored.
void CNavigationModel::disableNavigation()
{
    if (!m_connection)
        return;
    m_api.NlClose(*m_connection);
    m_connection.reset();
}

// Sent directly and not through push, because the table's reader for this property answers a
// constant false. The flag is not stored here.
void CNavigationModel::setPivotUser(bool user)
{
    pushValue("pivot.user", boolValue(user));
}

// Sensitivity has no property of its own: it reaches the library as a changed model scale,
// computed in readUnitsToMeters.
void CNavigationModel::setSensitivity(float sensitivity)
{
    if (sensitivity == m_sensitivity)
        return;
    m_sensitivity = sensitivity;
    push("model.unitsToMeters");
}

// Switching on pushes the pivot as the view target. After switching off, readViewTarget refuses,
// so push sends nothing and later reads of the target fail.
void CNavigationModel::setTracking(bool tracking)
{
    if (tracking == m_targetValid)
        return;
    m_targetValid = tracking;
    push("view.target");
}

// While the library reports motion, only the camera pose is sent; target and frustum are held back
// until a call made after the motion has ended.
void CNavigationModel::viewChanged()
{
    push("view.affine");
    if (m_motion)
        return;
    push("view.target");
    push("view.frustum");
}

// A new model changes the box, and with it the extents, the scale and the range allowed for the
// pivot, so these are sent again before the view.
void CNavigationModel::modelChanged()
{
    pushValue("selection.empty", boolValue(true));
    push("coordinateSystem");
    push("model.extents");
    push("model.unitsToMeters");
    push("pivot.position");
    viewChanged();
}

Result CNavigationModel::read(std::string_view property, Value& value) const
{
    const Property* entry = findProperty(property);
    if (!entry || !entry->read)
        return navlib::InvalidFunction;
    return entry->read(*this, value);
}

Result CNavigationModel::write(std::string_view property, const Value& value)
{
    const Property* entry = findProperty(property);
    if (!entry || !entry->write)
        return navlib::InvalidFunction;
    return entry->write(*this, value);
}

// Reads through the same table the library uses. When the read fails, for instance for the scale
// of an empty box, nothing is sent.
void CNavigationModel::push(const char* property)
{
    if (!m_connection)
        return;
    Value value;
    if (read(property, value) == navlib::Ok)
        pushValue(property, value);
}

void CNavigationModel::pushValue(const char* property, const Value& value)
{
    if (m_connection)
        m_api.NlWriteValue(*m_connection, property, &value);
}

// The view matrix takes world to camera; the library gets its inverse, camera to world, with the
// eye in the last column and the camera looking along its own negative z axis. writeCameraAffine
// expects the same convention.
Result CNavigationModel::readCameraAffine(Value& value) const
{
    const glm::vec3 position = m_camera->position.get();
    const glm::mat4 view =
        glm::lookAtRH(position, position + m_camera->viewDirection.get(), m_camera->upVector.get());
    const Value pose = matrixValue(glm::inverse(view));
    // A direction parallel to the up vector has no pose.
    if (!allFinite(pose.matrix, 16))
        return navlib::InvalidFunction;
    // Assigned only after the check, so a refused read leaves the caller's value untouched.
    value = pose;
    return navlib::Ok;
}

Result CNavigationModel::readViewTarget(Value& value) const
{
    if (!m_targetValid)
        return navlib::InvalidFunction;
    value = pointValue(m_parameters->pivot);
    return navlib::Ok;
}

// The camera keeps degrees and the library gets radians: 90 becomes about 1.5708.
Result CNavigationModel::readFieldOfView(Value& value) const
{
    value = doubleValue(m_camera->verticalFieldOfView.get() * 3.1415927f / 180.0f);
    return navlib::Ok;
}

Result CNavigationModel::readFocusDistance(Value& value) const
{
    value = doubleValue(m_camera->convergenceDistance.get());
    return navlib::Ok;
}

// The first four planes are measured on the near plane, where half the height is tan(fov / 2) *
// near. With a field of view of 90 degrees, near 0.1 and aspect 2, t is 0.1 and the result is
// -0.2, 0.2, -0.1, 0.1, 0.1 and the far plane.
Result CNavigationModel::readFrustum(Value& value) const
{
    const float nearPlane = m_camera->nearPlane.get();
    const float aspect = m_camera->aspectRatio.get();
    const float t = std::tan(m_camera->verticalFieldOfView.get() * 3.1415927f / 180.0f * 0.5f) * nearPlane;
    Value frustum;
    frustum.type = ValueType::Frustum;
    const float planes[6] = {-t * aspect, t * aspect, -t, t, nearPlane, m_camera->farPlane.get()};
    std::copy(std::begin(planes), std::end(planes), frustum.frustum);
    // An empty viewport leaves no aspect ratio to report.
    if (!allFinite(frustum.frustum, 6))
        return navlib::InvalidFunction;
    value = frustum;
    return navlib::Ok;
}

Result CNavigationModel::readPivotPosition(Value& value) const
{
    value = pointValue(m_parameters->pivot);
    return navlib::Ok;
}

Result CNavigationModel::readModelExtents(Value& value) const
{
    // The minimum corner fills the first three slots and the maximum corner the last three.
    value.type = ValueType::Box;
    for (int i = 0; i < 3; ++i) {
        value.box[i] = m_parameters->min[i];
        value.box[3 + i] = m_parameters->max[i];
    }
    return navlib::Ok;
}

// Scales the model by its box diagonal, so that equal sensitivity does not depend on model size.
// For a diagonal of 20, sensitivity 5 gives g = 1 and a result of 0.5; sensitivity 1 gives g =
// 0.01 and 50; sensitivity 10 gives g = 100 and 0.005.
Result CNavigationModel::readUnitsToMeters(Value& value) const
{
    const float s = m_sensitivity;
    // Two exponential branches that meet at 5, where both give 1, so the scale does not jump
    // there. Changing one branch alone would break that.
    const float g =
        s <= 5.0f ? std::pow(10.0f, (s - 1.0f) * 0.5f) * 0.01f : std::pow(10.0f, (s - 5.0f) / 2.5f);
    const float diagonal = glm::length(m_parameters->max - m_parameters->min);
    const double unitsToMeters = static_cast<double>(10.0f / g) * (1.0 / static_cast<double>(diagonal));
    // Without a model the box has no diagonal and there is no scale to give.
    if (!std::isfinite(unitsToMeters))
        return navlib::InvalidFunction;
    value = doubleValue(unitsToMeters);
    return navlib::Ok;
}

// The identity says that the library's axes are used unchanged as the model's axes.
Result CNavigationModel::readCoordinateSystem(Value& value) const
{
    value = matrixValue(glm::mat4(1.0f));
    return navlib::Ok;
}

Result CNavigationModel::readFrontView(Value& value) const
{
    // A half turn about the vertical axis, matching the default view direction (0, 0, 1).
    value = matrixValue(glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, -1, 0),
                                  glm::vec4(0, 0, 0, 1)));
    return navlib::Ok;
}

// Takes the pose apart, limits the distance between eye and box, then hands position, direction
// and up vector to the camera. All checks come before the first set, so a refused pose changes
// nothing.
Result CNavigationModel::writeCameraAffine(const Value& value)
{
    if (value.type != ValueType::Matrix || !allFinite(value.matrix, 16))
        return navlib::InvalidFunction;
    glm::mat4 pose;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            pose[column][row] = static_cast<float>(value.matrix[column * 4 + row]);
    // With w = 1 the translation counts and gives the eye; with w = 0 below it drops out and
    // leaves pure directions.
    const glm::vec3 eye = pose * glm::vec4(0, 0, 0, 1);
    const glm::vec3 forward = pose * glm::vec4(0, 0, -1, 0);
    const glm::vec3 up = pose * glm::vec4(0, 1, 0, 0);
    const glm::vec3 n = glm::normalize(forward);
    // A pose without a forward axis would turn the camera into NaN.
    if (!allFinite(n) || !allFinite(eye))
        return navlib::InvalidFunction;

    const glm::vec3 boxMin = m_parameters->min;
    const glm::vec3 boxMax = m_parameters->max;
    const glm::vec3 boxCenter = (boxMin + boxMax) * 0.5f;
    const float e = glm::length(boxCenter - eye);
    const glm::vec3 extents = boxMax - boxMin;
    // A box of 2 x 4 x 10 gives limits of 0.2 and 15. A box that is flat along one axis has a
    // lower limit of 0, so the eye is never moved back from it.
    const float lowerLimit = 0.1f * std::min({extents.x, extents.y, extents.z});
    const float upperLimit = 1.5f * std::max({extents.x, extents.y, extents.z});
    float d = e;
    // An empty box (no model yet) sets no limits: clamping into [0, 0] would throw the eye forward
    // by its distance from the origin.
    if (upperLimit > 0.0f) {
        // With an upper limit of 15 and the eye 20 from the centre, d becomes 15 and the eye moves
        // 5 forward.
        if (e > upperLimit)
            d = upperLimit;
        else if (e < lowerLimit)
            d = lowerLimit;
    }

    // The shift runs along the view direction, so the heading is kept. It is zero within the
    // limits, positive (forward) when too far and negative (back) when too near.
    const glm::vec3 newPosition = eye + n * (e - d);
    // A box with non-finite corners (or one far beyond float range) gives no distance to keep.
    if (!allFinite(newPosition))
        return navlib::InvalidFunction;

    // Both flags stay up during the three sets, so that listeners are not told of a half-changed
    // pose. They come down before the single viewChanged below.
    m_camera->projectionChangedSuppressed.set(true);
    m_camera->viewChangedSuppressed.set(true);
    try {
        m_camera->position.set(newPosition);
        m_camera->setViewDirection(n);
        m_camera->setUpVector(up);
    } catch (...) {
        // Left raised, the flags would silence the camera for good.
        m_camera->projectionChangedSuppressed.set(false);
        m_camera->viewChangedSuppressed.set(false);
        throw;
    }
    m_camera->projectionChangedSuppressed.set(false);
    m_camera->viewChangedSuppressed.set(false);
    m_camera->viewChanged.emit(m_camera);
    return navlib::Ok;
}

// Holds the pivot inside the model box, axis by axis: with a range of 0 to 10, 12 becomes 10 and
// -3 becomes 0. An empty box at the origin pins it to the origin.
Result CNavigationModel::writePivotPosition(const Value& value)
{
    if (value.type != ValueType::Point || !allFinite(value.point, 3))
        return navlib::InvalidFunction;
    glm::vec3 pivot;
    for (int i = 0; i < 3; ++i) {
        const float coordinate = static_cast<float>(value.point[i]);
        const float min = m_parameters->min[i];
        const float max = m_parameters->max[i];
        pivot[i] = coordinate > max ? max : coordinate < min ? min : coordinate;
    }
    // Stored whole after the loop; the next read of pivot.position or view.target returns the
    // limited point, which can differ from the one written.
    m_parameters->pivot = pivot;
    return navlib::Ok;
}

// A value that is no string, an empty string and a command without a handler all count as handled
// and return Ok.
Result CNavigationModel::writeActiveCommand(const Value& value)
{
    if (value.type != ValueType::String || !value.string.data || value.string.size == 0)
        return navlib::Ok;
    // Built from pointer and length, so the text needs no terminating zero.
    const auto handler = m_commandHandlers.find(std::string(value.string.data, value.string.size));
    // An entry can hold an empty function, and calling that would throw.
    if (handler != m_commandHandlers.end() && handler->second)
        handler->second();
    return navlib::Ok;
}

// Only stores the flag; ending a motion does not itself push the target and frustum that
// viewChanged held back.
Result CNavigationModel::writeMotion(const Value& value)
{
    if (value.type != ValueType::Bool)
        return navlib::InvalidFunction;
    m_motion = value.boolean;
    return navlib::Ok;
}

} // namespace tvk
