/*
 * Checks how the Spacemouse navigation moves a stereo camera and reports back, with no driver or
 * device present. The navigation gets a function table whose entries lead to a recording fake, and
 * on creation it hands over a table of property accessors. Tests then act from both sides: they
 * read or write properties through those accessors as the library would, or call the navigation's
 * own methods and look at the pushes that were recorded. Camera, model box and pivot are shared
 * with the navigation, so a test changes them directly. The navigation has to stay alive while its
 * accessors are used, and the fake has to outlive it, since destruction calls the close function.
 */
#include <app/ModelNavParameters.h>
#include <app/Navlib.h>
#include <app/OrbitalStereoCamera.h>
#include <app/SpacemouseNavlib.h>

#include <bindings/Binding.h>

#include <glm/mat4x4.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvk;

// Tests compare this as a prefix, because the text of the error follows it.
constexpr const char* FailureMessage = "Could not enable Spacemouse, are the drivers installed? :";

// One push from the navigation, in call order. The value is copied, so it can be examined after
// the push has returned.
struct RecordedWrite
{
    std::string property;
    navlib::Value value;
};

// A recording stand-in for the navigation library: keeps what NlCreate was given, records every
// push, and calls the registered accessors the way the library would.
class FakeNavlib
{
public:
    // The table's entries are plain functions without a context argument, so the static pointer is
    // how they find this object. Only one fake may exist at a time: a second would take over the
    // calls of the first.
    FakeNavlib() { active = this; }
    ~FakeNavlib() { active = nullptr; }

    // Captureless lambdas convert to the plain function pointers the table needs. Reading and type
    // queries answer InvalidFunction, so the navigation gets no data from the library side; only
    // create, close and write do anything.
    navlib::Api api() const
    {
        navlib::Api table;
        table.NlCreate = &create;
        table.NlClose = &close;
        table.NlReadValue = [](navlib::Handle, const char*, navlib::Value*) {
            return navlib::InvalidFunction;
        };
        table.NlWriteValue = &writeValue;
        table.NlGetType = [](navlib::Handle, const char*, navlib::ValueType*) {
            return navlib::InvalidFunction;
        };
        return table;
    }

    // Compares text, not pointers, since the left side is a std::string. The result points into
    // the recorded table and is null for a property that was not registered.
    const navlib::Accessor* accessor(const std::string& property) const
    {
        for (const navlib::Accessor& entry : accessors)
            if (property == entry.name)
                return &entry;
        return nullptr;
    }

    navlib::Result read(const std::string& property, navlib::Value& value) const
    {
        // A property that is not registered, or not for this direction, gives InvalidFunction just
        // as a refusing accessor does. A test that must tell these apart has to look at accessor()
        // itself.
        const navlib::Accessor* entry = accessor(property);
        if (!entry || !entry->read)
            return navlib::InvalidFunction;
        return entry->read(entry->param, entry->name, &value);
    }

    navlib::Result write(const std::string& property, const navlib::Value& value) const
    {
        const navlib::Accessor* entry = accessor(property);
        if (!entry || !entry->write)
            return navlib::InvalidFunction;
        // The entry's own param goes back to it, which is how a plain accessor function gets its
        // context.
        return entry->write(entry->param, entry->name, &value);
    }

    std::vector<std::string> writtenProperties() const
    {
        std::vector<std::string> names;
        for (const RecordedWrite& write : writes)
            names.push_back(write.property);
        return names;
    }

    // Set this before the navigation is constructed to make the connection fail.
    navlib::Result createResult = navlib::Ok;
    int createCalls = 0;
    std::string profileName;
    navlib::CreateOptions options;
    std::vector<navlib::Accessor> accessors;
    std::vector<RecordedWrite> writes;
    std::vector<navlib::Handle> closed;

    static constexpr navlib::Handle TheHandle = 42;

private:
    static navlib::Result create(navlib::Handle* handle, const char* profile, const navlib::Accessor* table,
                                 std::size_t count, const navlib::CreateOptions* createOptions)
    {
        // Everything is recorded before the result is decided, so a refused attempt can be
        // examined too. The entries are copied because the caller's table need not outlast the
        // call. On refusal the handle is left untouched.
        ++active->createCalls;
        active->profileName = profile;
        active->options = *createOptions;
        active->accessors.assign(table, table + count);
        if (active->createResult == navlib::Ok)
            *handle = TheHandle;
        return active->createResult;
    }

    static navlib::Result close(navlib::Handle handle)
    {
        active->closed.push_back(handle);
        return navlib::Ok;
    }

    static navlib::Result writeValue(navlib::Handle handle, const char* property, const navlib::Value* value)
    {
        // Checked on each push, so a write with a wrong or uninitialised handle fails whichever
        // test caused it.
        EXPECT_EQ(handle, TheHandle);
        active->writes.push_back({property, *value});
        return navlib::Ok;
    }

    // Null while no fake exists; a table call made then would dereference it. Navigation objects
    // therefore have to be gone before the fake is.
    static inline FakeNavlib* active = nullptr;
};

navlib::Value matrixValue(const glm::mat4& m)
{
    // Elements are stored column after column: element (row, column) sits at column * 4 + row. The
    // translation, column 3, is thus at indices 12 to 14, which tests below use to damage single
    // parts of a pose.
    navlib::Value value;
    value.type = navlib::ValueType::Matrix;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            value.matrix[column * 4 + row] = m[column][row];
    return value;
}

navlib::Value pointValue(double x, double y, double z)
{
    // The type tag matters as much as the numbers: a point offered where a matrix is expected is
    // refused.
    navlib::Value value;
    value.type = navlib::ValueType::Point;
    value.point[0] = x;
    value.point[1] = y;
    value.point[2] = z;
    return value;
}

navlib::Value boolValue(bool b)
{
    navlib::Value value;
    value.type = navlib::ValueType::Bool;
    value.boolean = b;
    return value;
}

// A camera pose looking along -z from `eye`, as the library would write it.
navlib::Value poseAt(const glm::vec3& eye)
{
    // The identity rotation leaves +z in column 2, the backward axis, so the view goes along -z.
    // Only the translation column differs from identity.
    glm::mat4 pose(1.0f);
    pose[3] = glm::vec4(eye, 1.0f);
    return matrixValue(pose);
}

// Supplies a camera, a model box from -1 to 1 on each axis and counters of the camera's change
// signals. No navigation is made here, so a test can still alter the box, the camera or the create
// result before connecting. The fake is a fixture member and so outlives a navigation held by the
// test body.
class SpacemouseTest : public testing::Test
{
protected:
    SpacemouseTest()
    {
        parameters->min = glm::vec3(-1);
        parameters->max = glm::vec3(1);
        camera.viewChanged.connect([this](StereoCamera*) { ++viewChanges; });
        camera.projectionChanged.connect([this](StereoCamera*) { ++projectionChanges; });
    }

    // The caller must hold on to the result, as dropping it closes the connection.
    std::unique_ptr<SpacemouseNavlib> connect()
    {
        auto navigation = std::make_unique<SpacemouseNavlib>(&camera, parameters, fake.api());
        EXPECT_TRUE(navigation->isNavigationEnabled());
        return navigation;
    }

    double readDouble(const std::string& property)
    {
        navlib::Value value;
        // EXPECT instead of ASSERT, because an ASSERT can only be used in a function returning
        // void. After a failed read the returned number is meaningless, but the test is already
        // marked as failed.
        EXPECT_EQ(fake.read(property, value), navlib::Ok) << property;
        EXPECT_EQ(value.type, navlib::ValueType::Double) << property;
        return value.real;
    }

    FakeNavlib fake;
    OrbitalStereoCamera camera;
    std::shared_ptr<ModelNavParameters> parameters = std::make_shared<ModelNavParameters>();
    int viewChanges = 0;
    int projectionChanges = 0;
};

TEST_F(SpacemouseTest, WithoutLibraryNavigationIsOffAndSaysSo)
{
    testing::internal::CaptureStderr();
    SpacemouseNavlib navigation(&camera, parameters); // nothing named TDxNavLib exists here
    const std::string output = testing::internal::GetCapturedStderr();
    // rfind with position 0 can only match at the start, so this means "begins with".
    EXPECT_EQ(output.rfind(FailureMessage, 0), 0u) << output;
    // The extra 1 leaves room for a newline: message plus line end alone would not pass.
    EXPECT_GT(output.size(), std::strlen(FailureMessage) + 1) << "the error's text follows the message";
    EXPECT_NE(output[std::strlen(FailureMessage)], '\n');
    EXPECT_FALSE(navigation.isNavigationEnabled());

    // Every push does nothing, and the camera is untouched.
    navigation.setPivotUser(true);
    navigation.setSensitivity(2.0f);
    navigation.setTracking(true);
    navigation.modelChanged();
    navigation.viewChanged();
    EXPECT_EQ(viewChanges, 0);
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
}

TEST_F(SpacemouseTest, RefusedConnectionLeavesNavigationOff)
{
    // Any result other than Ok will do here.
    fake.createResult = 0x80004005;
    testing::internal::CaptureStderr();
    SpacemouseNavlib navigation(&camera, parameters, fake.api());
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(FailureMessage, 0), 0u);
    EXPECT_FALSE(navigation.isNavigationEnabled());
    navigation.modelChanged();
    EXPECT_TRUE(fake.writes.empty());
    // No handle was ever given out, so there is none to close either.
    EXPECT_TRUE(fake.closed.empty());
}

TEST_F(SpacemouseTest, OpensSingleThreadedWithProfileAndClosesOnDestruction)
{
    auto navigation = connect();
    EXPECT_EQ(fake.createCalls, 1);
    EXPECT_EQ(fake.profileName, "Tarnwick");
    EXPECT_EQ(fake.options.size, 12u);
    EXPECT_FALSE(fake.options.multiThreaded);
    EXPECT_EQ(fake.options.options, 0u);
    EXPECT_EQ(fake.accessors.size(), 32u);
    // Registered only for the directions the navigation answers.
    ASSERT_NE(fake.accessor("view.focusDistance"), nullptr);
    EXPECT_EQ(fake.accessor("view.focusDistance")->write, nullptr);
    ASSERT_NE(fake.accessor("hit.lookfrom"), nullptr);
    EXPECT_EQ(fake.accessor("hit.lookfrom")->read, nullptr);
    EXPECT_EQ(fake.accessor("view.rotation"), nullptr);
    // Destroys the navigation while the fake still lives. Comparing the whole list shows that the
    // right handle was closed, and closed just once.
    navigation.reset();
    EXPECT_EQ(fake.closed, std::vector<navlib::Handle>{FakeNavlib::TheHandle});
}

// An eye written by the library and the camera position that must result from it.
struct PoseCase
{
    glm::vec3 eye;
    glm::vec3 expected;
};

class PoseWrite : public SpacemouseTest, public testing::WithParamInterface<PoseCase>
{
};

// With the box centred on the origin, an eye at (0, 0, 10) is 10 away and is brought to (0, 0, 3),
// while (0, 0, 0.1) is pushed out to (0, 0, 0.2). Position, direction and up vector are all set by
// one write, yet listeners must hear of a single view change. Both suppression flags must be down
// again afterwards, or later changes could go unannounced.
TEST_P(PoseWrite, ClampsDistanceToBoxAndAnnouncesOneViewChange)
{
    auto navigation = connect();
    EXPECT_EQ(fake.write("view.affine", poseAt(GetParam().eye)), navlib::Ok);
    const glm::vec3 position = camera.position.get();
    EXPECT_NEAR(position.x, GetParam().expected.x, 1e-5f);
    EXPECT_NEAR(position.y, GetParam().expected.y, 1e-5f);
    EXPECT_NEAR(position.z, GetParam().expected.z, 1e-5f);
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, -1));
    EXPECT_EQ(camera.upVector.get(), glm::vec3(0, 1, 0));
    EXPECT_EQ(viewChanges, 1);
    EXPECT_EQ(projectionChanges, 0);
    EXPECT_FALSE(camera.viewChangedSuppressed.get());
    EXPECT_FALSE(camera.projectionChangedSuppressed.get());
}

// Box (-1, -1, -1) to (1, 1, 1): distances to its centre are kept within [0.2, 3].
INSTANTIATE_TEST_SUITE_P(Distances, PoseWrite,
                         testing::Values(PoseCase{{0, 0, 10}, {0, 0, 3}},
                                         PoseCase{{0, 0, 0.1f}, {0, 0, 0.2f}}, PoseCase{{0, 0, 2}, {0, 0, 2}},
                                         PoseCase{{0, 0, 3}, {0, 0, 3}}));

TEST_F(SpacemouseTest, PoseWriteWithoutModelKeepsTheEye)
{
    *parameters = ModelNavParameters{};
    // The parameters were overwritten in place just above, with defaults that describe no model.
    // Without a box there is no distance to clamp to, so the eye stays at 10.
    auto navigation = connect();
    EXPECT_EQ(fake.write("view.affine", poseAt({0, 0, 10})), navlib::Ok);
    EXPECT_EQ(camera.position.get(), glm::vec3(0, 0, 10));
    EXPECT_EQ(viewChanges, 1);
}

TEST_F(SpacemouseTest, DegeneratePoseIsRefusedAndCameraStaysFinite)
{
    auto navigation = connect();
    navlib::Value noForward = poseAt({0, 0, 5});
    // Column 2 is the backward axis; with zero length it gives no view direction.
    noForward.matrix[8] = noForward.matrix[9] = noForward.matrix[10] = 0.0;
    navlib::Value notFinite = poseAt({0, 0, 5});
    // Index 12 is the x coordinate of the eye.
    notFinite.matrix[12] = std::numeric_limits<double>::quiet_NaN();
    navlib::Value notAMatrix = pointValue(0, 0, 5);
    for (const navlib::Value& pose : {noForward, notFinite, notAMatrix})
        EXPECT_EQ(fake.write("view.affine", pose), navlib::InvalidFunction);
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
    // This is the direction of an untouched camera. The refused poses look along -z, so even a
    // partly applied one would show here.
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
    EXPECT_EQ(viewChanges, 0);
}

// A box whose centre or size cannot be computed as finite floats; the name labels the case in test
// listings.
struct BadBoxCase
{
    const char* name;
    glm::vec3 min;
    glm::vec3 max;
};

class PoseWriteIntoBadBox : public SpacemouseTest, public testing::WithParamInterface<BadBoxCase>
{
};

// The pose itself is valid, so the refusal is due to the box alone. The write must fail as a
// whole: no part of the camera moves, no signal is sent and no suppression flag stays raised.
TEST_P(PoseWriteIntoBadBox, IsRefusedAndCameraStaysFinite)
{
    parameters->min = GetParam().min;
    parameters->max = GetParam().max;
    auto navigation = connect();
    EXPECT_EQ(fake.write("view.affine", poseAt({0, 0, 10})), navlib::InvalidFunction);
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
    EXPECT_EQ(viewChanges, 0);
    EXPECT_FALSE(camera.viewChangedSuppressed.get());
    EXPECT_FALSE(camera.projectionChangedSuppressed.get());
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Infinite corners make the centre -inf + inf, which is NaN. A NaN corner spoils whatever is
// computed from it. In the last box each corner is finite, but the size 3e38 - (-3e38) = 6e38
// exceeds the largest float, about 3.4e38, and becomes infinite.
INSTANTIATE_TEST_SUITE_P(Boxes, PoseWriteIntoBadBox,
                         testing::Values(BadBoxCase{"Infinite", glm::vec3(-inf), glm::vec3(inf)},
                                         BadBoxCase{"NaNCorner", glm::vec3(nan, 0, 0), glm::vec3(1)},
                                         BadBoxCase{"BeyondFloatRange", glm::vec3(-3e38f), glm::vec3(3e38f)}),
                         [](const testing::TestParamInfo<BadBoxCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names.
                             return std::string(info.param.name);
                         });

// The position follows another property through a binding, so the navigation cannot set it. The
// failure must reach the library as a result code, and the flags must come down on this path as
// well.
TEST_F(SpacemouseTest, PoseWriteIntoBoundPositionFailsAndLowersTheFlags)
{
    OxBindings::Property<glm::vec3> source{glm::vec3(0)};
    camera.position = OxBindings::makeBinding(source);
    auto navigation = connect();
    EXPECT_EQ(fake.write("view.affine", poseAt({0, 0, 2})), navlib::InvalidFunction);
    EXPECT_FALSE(camera.viewChangedSuppressed.get());
    EXPECT_FALSE(camera.projectionChangedSuppressed.get());
    EXPECT_EQ(viewChanges, 0);
}

// Worked through: forward is (1, 0, 0) and up is (0, 1, 0), so right, forward x up, is (0, 0, 1)
// and fills column 0. Column 2 is -forward = (-1, 0, 0), and column 3 holds the eye (1, 2, 3).
TEST_F(SpacemouseTest, PoseReadIsCameraToWorld)
{
    auto navigation = connect();
    camera.position.set(glm::vec3(1, 2, 3));
    camera.setViewDirection(glm::vec3(1, 0, 0));
    navlib::Value pose;
    ASSERT_EQ(fake.read("view.affine", pose), navlib::Ok);
    ASSERT_EQ(pose.type, navlib::ValueType::Matrix);
    // Column 3 is the eye, column 2 points backward (-forward), column 1 is up.
    const double expected[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(pose.matrix[i], expected[i], 1e-6) << "element " << i;

    camera.setUpVector(glm::vec3(1, 0, 0)); // along the view direction: no pose
    // Forward x up is zero when the two are parallel, so no right axis exists.
    EXPECT_EQ(fake.read("view.affine", pose), navlib::InvalidFunction);
}

// Clamping works per component: (5, 0, -5) becomes (1, 0, -1). A point with one NaN is refused
// whole, so the valid 0.5 beside it must not be stored either.
TEST_F(SpacemouseTest, PivotWriteIsClampedIntoBox)
{
    auto navigation = connect();
    EXPECT_EQ(fake.write("pivot.position", pointValue(5, 0, -5)), navlib::Ok);
    EXPECT_EQ(parameters->pivot, glm::vec3(1, 0, -1));
    EXPECT_EQ(fake.write("pivot.position", pointValue(0.5, std::nan(""), 0)), navlib::InvalidFunction);
    EXPECT_EQ(parameters->pivot, glm::vec3(1, 0, -1));
    navlib::Value pivot;
    ASSERT_EQ(fake.read("pivot.position", pivot), navlib::Ok);
    EXPECT_EQ(pivot.point[0], 1.0);
    EXPECT_EQ(pivot.point[2], -1.0);
}

// A sensitivity and the scale the library must then read for the fixture's box.
struct UnitsCase
{
    float sensitivity;
    double expected;
};

class UnitsToMeters : public SpacemouseTest, public testing::WithParamInterface<UnitsCase>
{
};

// The diagonal is about 3.4641. Sensitivity 5 gives 10 / 3.4641 = 2.886751, sensitivity 1 gives
// 1000 / 3.4641 = 288.6751 and sensitivity 10 gives 0.1 / 3.4641 = 0.02886751, so a higher setting
// means a smaller scale. The tolerance is relative because the results span four powers of ten.
TEST_P(UnitsToMeters, ScalesWithSensitivityOverBoxDiagonal)
{
    auto navigation = connect();
    navigation->setSensitivity(GetParam().sensitivity);
    EXPECT_NEAR(readDouble("model.unitsToMeters"), GetParam().expected, GetParam().expected * 1e-5);
}

// Box diagonal 2 * sqrt(3).
INSTANTIATE_TEST_SUITE_P(Sensitivities, UnitsToMeters,
                         testing::Values(UnitsCase{5.0f, 2.886751}, UnitsCase{1.0f, 288.6751},
                                         UnitsCase{10.0f, 0.02886751}, UnitsCase{3.0f, 28.86751}));

TEST_F(SpacemouseTest, UnitsToMetersWithoutModelHasNoValue)
{
    *parameters = ModelNavParameters{};
    auto navigation = connect();
    navlib::Value value;
    EXPECT_EQ(fake.read("model.unitsToMeters", value), navlib::InvalidFunction);
    // The other model properties may still be pushed; only the one without a value has to be left
    // out.
    navigation->modelChanged();
    for (const std::string& property : fake.writtenProperties())
        EXPECT_NE(property, "model.unitsToMeters");
}

TEST_F(SpacemouseTest, SensitivityPushesOnlyChanges)
{
    auto navigation = connect();
    // 5 is the value the navigation starts with, so setting it is no change and nothing is pushed.
    navigation->setSensitivity(5.0f);
    EXPECT_TRUE(fake.writes.empty());
    navigation->setSensitivity(1.0f);
    ASSERT_EQ(fake.writtenProperties(), std::vector<std::string>{"model.unitsToMeters"});
    EXPECT_NEAR(fake.writes[0].value.real, 288.6751, 1e-3);
}

// The target is the pivot, and it can be read only while tracking is on. Turning tracking on
// pushes it once, and repeating the call pushes nothing. Turning it off pushes nothing either, so
// the count stays at 1.
TEST_F(SpacemouseTest, TrackingWritesTargetOnlyWhenTurnedOn)
{
    auto navigation = connect();
    // Changed after connecting, yet the push below carries it: the navigation works on the shared
    // parameters, not on a copy.
    parameters->pivot = glm::vec3(0.5f, 0, 0);
    navlib::Value target;
    EXPECT_EQ(fake.read("view.target", target), navlib::InvalidFunction);
    navigation->setTracking(false);
    EXPECT_TRUE(fake.writes.empty());
    navigation->setTracking(true);
    navigation->setTracking(true);
    ASSERT_EQ(fake.writtenProperties(), std::vector<std::string>{"view.target"});
    EXPECT_EQ(fake.writes[0].value.point[0], 0.5);
    navigation->setTracking(false);
    EXPECT_EQ(fake.writes.size(), 1u);
}

// The field of view is in radians: 45 degrees is 0.7853982. The frustum is measured on the near
// plane at 0.1, so its half height is 0.1 * tan(22.5 degrees) = 0.0414214, and aspect ratio 2
// doubles that to a half width of 0.0828427. The order is left, right, bottom, top, near, far.
TEST_F(SpacemouseTest, FieldOfViewAndFrustum)
{
    auto navigation = connect();
    EXPECT_NEAR(readDouble("view.fov"), 0.7853982, 1e-6);
    camera.aspectRatio.set(2.0f);
    navlib::Value frustum;
    ASSERT_EQ(fake.read("view.frustum", frustum), navlib::Ok);
    const double expected[6] = {-0.0828427, 0.0828427, -0.0414214, 0.0414214, 0.1, 1000};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(frustum.frustum[i], expected[i], 1e-6) << "plane " << i;

    camera.aspectRatio.set(std::numeric_limits<float>::quiet_NaN()); // an empty viewport
    EXPECT_EQ(fake.read("view.frustum", frustum), navlib::InvalidFunction);
}

TEST_F(SpacemouseTest, ViewChangedPushesOnlyPoseWhileInMotion)
{
    auto navigation = connect();
    navigation->setTracking(true);
    // Drops the target pushed by setTracking, so the list below comes from viewChanged alone.
    fake.writes.clear();
    navigation->viewChanged();
    EXPECT_EQ(fake.writtenProperties(),
              (std::vector<std::string>{"view.affine", "view.target", "view.frustum"}));

    fake.writes.clear();
    // While the library reports motion, target and frustum are held back and the pose alone is
    // sent.
    EXPECT_EQ(fake.write("motion", boolValue(true)), navlib::Ok);
    navigation->viewChanged();
    EXPECT_EQ(fake.writtenProperties(), std::vector<std::string>{"view.affine"});
}

// The log is not cleared between the two calls, so the expected list covers both, and its order is
// part of the check. "view.target" is absent because tracking is off.
TEST_F(SpacemouseTest, ModelChangedPushesModelThenView)
{
    auto navigation = connect();
    navigation->setPivotUser(true);
    navigation->modelChanged();
    EXPECT_EQ(
        fake.writtenProperties(),
        (std::vector<std::string>{"pivot.user", "selection.empty", "coordinateSystem", "model.extents",
                                  "model.unitsToMeters", "pivot.position", "view.affine", "view.frustum"}));
    EXPECT_TRUE(fake.writes[0].value.boolean);
    const navlib::Value& extents = fake.writes[3].value;
    // The box holds the minimum corner first: index 0 is its x, index 5 is the z of the maximum
    // corner.
    EXPECT_EQ(extents.box[0], -1.0);
    EXPECT_EQ(extents.box[5], 1.0);
}

// A property, the direction of access and the result code it must give whatever the state of the
// fixture.
struct FixedAnswer
{
    const char* property;
    bool write;
    navlib::Result result;
};

// Names the case in test listings (the default prints the object's raw bytes, pointer included).
void PrintTo(const FixedAnswer& answer, std::ostream* out)
{
    *out << (answer.write ? "write " : "read ") << answer.property;
}

class FixedAnswers : public SpacemouseTest, public testing::WithParamInterface<FixedAnswer>
{
};

// Writes all carry the same Bool value, so the rows check result codes and not the handling of
// values.
TEST_P(FixedAnswers, AnswerWithTheirCode)
{
    auto navigation = connect();
    navlib::Value value = boolValue(true);
    const navlib::Result result =
        GetParam().write ? fake.write(GetParam().property, value) : fake.read(GetParam().property, value);
    EXPECT_EQ(result, GetParam().result);
}

// A property that can be accessed both ways may have a row for each, as "pivot.user" does: reading
// it succeeds, writing it is refused.
INSTANTIATE_TEST_SUITE_P(Properties, FixedAnswers,
                         testing::Values(FixedAnswer{"view.target", true, navlib::InvalidFunction},
                                         FixedAnswer{"view.extents", false, navlib::InvalidFunction},
                                         FixedAnswer{"view.constructionPlane", false, navlib::NotSupported},
                                         FixedAnswer{"model.floorPlane", false, navlib::NoData},
                                         FixedAnswer{"pivot.user", true, navlib::InvalidFunction},
                                         FixedAnswer{"selection.affine", false, navlib::InvalidFunction},
                                         FixedAnswer{"hit.aperture", true, navlib::InvalidFunction},
                                         FixedAnswer{"settings.changed", true, navlib::NoData},
                                         FixedAnswer{"transaction", true, navlib::NoData},
                                         FixedAnswer{"view.perspective", false, navlib::Ok},
                                         FixedAnswer{"selection.empty", false, navlib::Ok},
                                         FixedAnswer{"view.fov", true, navlib::InvalidFunction},
                                         FixedAnswer{"view.frustum", true, navlib::InvalidFunction},
                                         FixedAnswer{"view.extents", true, navlib::InvalidFunction},
                                         FixedAnswer{"view.rotatable", false, navlib::Ok},
                                         FixedAnswer{"pointer.position", false, navlib::InvalidFunction},
                                         FixedAnswer{"pointer.position", true, navlib::InvalidFunction},
                                         FixedAnswer{"pivot.user", false, navlib::Ok},
                                         FixedAnswer{"pivot.visible", false, navlib::Ok},
                                         FixedAnswer{"pivot.visible", true, navlib::InvalidFunction},
                                         FixedAnswer{"selection.extents", false, navlib::InvalidFunction},
                                         FixedAnswer{"selection.affine", true, navlib::InvalidFunction},
                                         FixedAnswer{"hit.lookat", false, navlib::InvalidFunction},
                                         FixedAnswer{"hit.lookfrom", true, navlib::InvalidFunction},
                                         FixedAnswer{"hit.direction", true, navlib::InvalidFunction},
                                         FixedAnswer{"hit.selectionOnly", true, navlib::InvalidFunction},
                                         FixedAnswer{"events.keyPress", true, navlib::NoData},
                                         FixedAnswer{"events.keyRelease", true, navlib::NoData}));

// A property that reads as the same boolean in a freshly connected navigation.
struct BoolAnswer
{
    const char* property;
    bool expected;
};

class BoolAnswers : public SpacemouseTest, public testing::WithParamInterface<BoolAnswer>
{
};

TEST_P(BoolAnswers, ReadAsFixedBool)
{
    auto navigation = connect();
    // Starts out as the opposite of the expected answer, so an accessor that returns Ok without
    // storing anything is caught.
    navlib::Value value = boolValue(!GetParam().expected);
    ASSERT_EQ(fake.read(GetParam().property, value), navlib::Ok);
    EXPECT_EQ(value.type, navlib::ValueType::Bool);
    EXPECT_EQ(value.boolean, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Properties, BoolAnswers,
                         testing::Values(BoolAnswer{"view.perspective", true},
                                         BoolAnswer{"view.rotatable", true}, BoolAnswer{"pivot.user", false},
                                         BoolAnswer{"pivot.visible", true},
                                         BoolAnswer{"selection.empty", true}),
                         [](const testing::TestParamInfo<BoolAnswer>& info) {
                             std::string name = info.param.property;
                             // Dots are not allowed in GoogleTest names, so "view.perspective"
                             // becomes "viewperspective".
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

TEST_F(SpacemouseTest, FocusDistanceIsTheConvergenceDistance)
{
    auto navigation = connect();
    camera.convergenceDistance.set(4.5f);
    // 4.5 is exact in both float and double, so plain equality holds after the conversion.
    EXPECT_EQ(readDouble("view.focusDistance"), 4.5);
}

TEST_F(SpacemouseTest, ActiveCommandIsAcceptedWithoutHandlers)
{
    auto navigation = connect();
    const std::string id = "open";
    navlib::Value command;
    command.type = navlib::ValueType::String;
    // The value refers to the characters of id and does not own them, so id must live until the
    // write is done.
    command.string = {id.data(), id.size()};
    EXPECT_EQ(fake.write("commands.activeCommand", command), navlib::Ok);
    // A null pointer with length 0 stands for no active command and must be accepted like a named
    // one.
    command.string = {nullptr, 0};
    EXPECT_EQ(fake.write("commands.activeCommand", command), navlib::Ok);
}

// The diagonal -1, 1, -1, 1 reverses x and z and keeps y, which is a half turn about the vertical
// axis. With column-major storage, index i is column i / 4 and row i % 4: index 10 is column 2,
// row 2, so it must be -1 in the front view and 1 in the coordinate system.
TEST_F(SpacemouseTest, FrontViewIsHalfTurnAndCoordinateSystemIdentity)
{
    auto navigation = connect();
    navlib::Value front;
    navlib::Value system;
    ASSERT_EQ(fake.read("views.front", front), navlib::Ok);
    ASSERT_EQ(fake.read("coordinateSystem", system), navlib::Ok);
    for (int i = 0; i < 16; ++i) {
        const int column = i / 4;
        const int row = i % 4;
        const double diagonal[4] = {-1, 1, -1, 1};
        EXPECT_EQ(front.matrix[i], row == column ? diagonal[row] : 0.0);
        EXPECT_EQ(system.matrix[i], row == column ? 1.0 : 0.0);
    }
}

} // namespace
