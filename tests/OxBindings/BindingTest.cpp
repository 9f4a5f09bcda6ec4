/*
 * Exercises properties whose value comes from an expression over other properties.
 * makeOperatorNode and the * operator build trees of nodes, makeBinding wraps a property or node
 * as a binding, and installing one in a Property evaluates it at once. After that, a write to an
 * input travels synchronously: the input stores its value, its valueChanged slots run, and the
 * binding re-evaluates and delivers into the bound property before the write returns. The later
 * cases disturb that path with moved, overwritten or destroyed inputs, throwing operators, and
 * bindings replaced in the middle of an emission.
 */
#include <bindings/Binding.h>
#include <bindings/Property.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using OxBindings::makeBinding;
using OxBindings::makeOperatorNode;
using OxBindings::Property;
using OxBindings::PropertyDestroyedError;

namespace {

// Compared verbatim with the text of PropertyDestroyedError, so rewording the exception means
// changing this too.
constexpr const char* DestroyedMessage = "The Property this node refers to no longer exists!";

float sum(float a, float b)
{
    return a + b;
}

glm::vec3 offset(const glm::vec3& origin, const glm::vec3& direction, float distance)
{
    return origin + direction * distance;
}

struct ProjectionInfo
{
    float nearPlane;
    float farPlane;
    bool perspective;
    // Serves both EXPECT_EQ and the property, which uses a type's equality to decide whether a new
    // result is announced.
    bool operator==(const ProjectionInfo&) const = default;
};

ProjectionInfo projectionInfo(float nearPlane, float farPlane, bool perspective)
{
    return {nearPlane, farPlane, perspective};
}

// A stateless operator object, like the transform's matrix builder.
struct ComposeMatrix
{
    glm::mat4 operator()(const glm::vec3& scale, const glm::quat& rotation,
                         const glm::vec3& translation) const
    {
        glm::mat4 matrix = glm::mat4_cast(rotation);
        // The first three columns hold the rotated axes. Scaling them one by one gives rotation
        // times scale, so the scale applies before the rotation.
        matrix[0] *= scale.x;
        matrix[1] *= scale.y;
        matrix[2] *= scale.z;
        // Replaces the whole fourth column after the scaling, which leaves the translation neither
        // scaled nor rotated.
        matrix[3] = glm::vec4(translation, 1.0f);
        return matrix;
    }
};

// A global because the operator is a plain function without state of its own. Installing a binding
// evaluates too, so a test has to reset it afterwards.
int countingSquareSumCalls = 0;
float countingSquareSum(float a, float b)
{
    ++countingSquareSumCalls;
    return a * a + b * b;
}

} // namespace

TEST(Binding, FollowsItsInputsInsideTheirSet)
{
    Property<float> a(1.0f);
    Property<float> b(2.0f);
    Property<float> total(makeOperatorNode(sum, a, b));
    EXPECT_EQ(total.get(), 3.0f) << "installing evaluates at once";

    float seenInsideSet = 0.0f;
    total.valueChanged().connect([&](const float& value) { seenInsideSet = value; });
    // The observer of total runs nested inside this assignment. It sees 10 + 2 = 12 before control
    // returns here.
    a = 10.0f;
    EXPECT_EQ(seenInsideSet, 12.0f);
    b = 20.0f;
    EXPECT_EQ(total.get(), 30.0f);
}

TEST(Binding, ExpressionsOfSeveralTypesAndConstants)
{
    Property<glm::vec3> origin(glm::vec3(1.0f, 0.0f, 0.0f));
    Property<glm::vec3> direction(glm::vec3(0.0f, 1.0f, 0.0f));
    Property<float> distance(2.0f);
    Property<glm::vec3> target(makeOperatorNode(offset, origin, direction, distance));
    EXPECT_EQ(target.get(), glm::vec3(1.0f, 2.0f, 0.0f));
    distance = 3.0f;
    EXPECT_EQ(target.get(), glm::vec3(1.0f, 3.0f, 0.0f));

    Property<float> nearPlane(0.1f);
    Property<float> farPlane(100.0f);
    // Properties and a plain constant mix freely as arguments; the literal true becomes a leaf
    // that does not change.
    Property<ProjectionInfo> info(makeOperatorNode(projectionInfo, nearPlane, farPlane, true));
    farPlane = 50.0f;
    EXPECT_EQ(info.get(), (ProjectionInfo{0.1f, 50.0f, true}));

    Property<glm::vec3> scale(glm::vec3(2.0f));
    // The quaternion constructor takes w first, so this is the identity rotation and the matrix
    // diagonal shows the bare scale of 2.
    Property<glm::quat> rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    Property<glm::vec3> translation(glm::vec3(0.0f));
    Property<glm::mat4> matrix(makeOperatorNode(ComposeMatrix(), scale, rotation, translation));
    translation = glm::vec3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(matrix.get()[3], glm::vec4(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(matrix.get()[0][0], 2.0f);
}

TEST(Binding, PropertyTimesConstant)
{
    Property<float> input(2.0f);
    Property<float> scaled(input * 1.5f);
    EXPECT_EQ(scaled.get(), 3.0f);
    input = 4.0f;
    EXPECT_EQ(scaled.get(), 6.0f);
}

TEST(Binding, NodesNestInsideOperatorNodes)
{
    Property<float> a(1.0f);
    Property<float> b(5.0f);
    // The product is a node itself and becomes a child of the sum, so a change of a has to climb
    // two levels: 1 * 2 + 5 = 7, then 3 * 2 + 5 = 11.
    Property<float> total(makeOperatorNode(sum, a * 2.0f, b));
    EXPECT_EQ(total.get(), 7.0f);
    a = 3.0f;
    EXPECT_EQ(total.get(), 11.0f);
    b = 0.0f;
    EXPECT_EQ(total.get(), 6.0f);
}

TEST(Binding, AnUnchangedResultIsNotAnnounced)
{
    Property<float> input(2.0f);
    // Both 2 * 0 and 5 * 0 give 0, so the delivery after the write finds an equal value and stays
    // silent.
    Property<float> zero(input * 0.0f);
    int changes = 0;
    zero.valueChanged().connect([&] { ++changes; });
    input = 5.0f;
    EXPECT_EQ(changes, 0);
}

TEST(Binding, APlainValueArgumentIsCopiedAsAConstant)
{
    Property<float> input(1.0f);
    float offsetValue = 10.0f;
    Property<float> shifted(makeOperatorNode(sum, input, offsetValue));
    offsetValue = 100.0f;
    input = 2.0f;
    // The sum is 2 + 10. A leaf that referred to the local variable would have produced 102.
    EXPECT_EQ(shifted.get(), 12.0f);
}

TEST(Binding, OnePropertyInTwoLeavesEvaluatesTwiceAndAnnouncesOnce)
{
    Property<float> input(1.0f);
    Property<float> squares(makeOperatorNode(countingSquareSum, input, input));
    int changes = 0;
    squares.valueChanged().connect([&] { ++changes; });
    // Drops the evaluation done while installing, so that the count below covers the write alone.
    countingSquareSumCalls = 0;
    input = 2.0f;
    // Both leaves are connected to input and each triggers an evaluation. The value is already
    // stored when the first one runs, so it yields 4 + 4 = 8 at once; the second yields 8 again,
    // which is not announced.
    EXPECT_EQ(countingSquareSumCalls, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(squares.get(), 8.0f);
}

TEST(Binding, ChainsRunDepthFirstWithinTheFirstSet)
{
    Property<int> source(1);
    Property<int> middle(makeBinding(source));
    Property<int> last(makeBinding(middle));
    std::vector<std::string> events;
    middle.valueChanged().connect(
        [&](const int& value) { events.push_back("middle " + std::to_string(value)); });
    last.valueChanged().connect([&](const int& value) { events.push_back("last " + std::to_string(value)); });
    source.valueChanged().connect(
        [&](const int& value) { events.push_back("source " + std::to_string(value)); });
    // The binding of middle connected to source before the source observer did, so it runs first
    // and emits from middle, which in turn updates last. The events therefore come out innermost
    // first.
    source = 2;
    // last's binding connected to middle before the observer above did.
    EXPECT_EQ(events, (std::vector<std::string>{"last 2", "middle 2", "source 2"}));
}

TEST(Binding, NodesFollowTheWatchedContentWhenItMoves)
{
    auto input = std::make_unique<Property<float>>(1.0f);
    Property<float> doubled(*input * 2.0f);
    Property<float> newHome;
    // The node learns of the new address from the moved signal. Without that, destroying the old
    // property below would leave it with no input.
    newHome = std::move(*input);
    input.reset();
    newHome.set(5.0f);
    EXPECT_EQ(doubled.get(), 10.0f);
}

TEST(Binding, OverwritingTheWatchedPropertyDetachesTheNode)
{
    Property<float> watched(1.0f);
    Property<float> other(3.0f);
    Property<float> total(makeOperatorNode(sum, watched, other));
    // Move assignment replaces the content the node was watching, along with its signals. The leaf
    // loses its property, while total keeps the 1 + 3 computed earlier.
    watched = Property<float>(7.0f);
    EXPECT_EQ(total.get(), 4.0f) << "detaching does not re-evaluate";
    watched = 8.0f; // no longer reaches the binding
    EXPECT_EQ(total.get(), 4.0f);
    // The write to other is valid in itself. It re-evaluates the sum, which then meets the
    // detached leaf, and the exception comes back through the assignment after 5 has been stored.
    EXPECT_THROW(other = 5.0f, PropertyDestroyedError);
    EXPECT_EQ(other.get(), 5.0f);
}

TEST(Binding, ADestroyedInputFailsTheNextEvaluation)
{
    auto doomed = std::make_unique<Property<float>>(1.0f);
    Property<float> other(2.0f);
    Property<float> total(makeOperatorNode(sum, *doomed, other));
    doomed.reset();
    EXPECT_EQ(total.get(), 3.0f);
    try {
        // Destroying the input raised nothing by itself; the error surfaces here, where a write to
        // the surviving input asks for the sum again.
        other = 5.0f;
        FAIL() << "expected PropertyDestroyedError";
    } catch (const PropertyDestroyedError& error) {
        EXPECT_STREQ(error.what(), DestroyedMessage);
    }
    EXPECT_EQ(other.get(), 5.0f) << "the input's value was stored before the binding ran";
    EXPECT_EQ(total.get(), 3.0f);

    Property<float> late;
    auto lonely = std::make_unique<Property<float>>(1.0f);
    auto binding = makeBinding(*lonely);
    // A binding may outlive its input while it is not installed. Nothing reads the missing value
    // until the assignment below evaluates it.
    lonely.reset();
    EXPECT_THROW(late = std::move(binding), PropertyDestroyedError) << "installing asks for the value";
}

TEST(Binding, AThrowingOperatorKeepsTheLastValue)
{
    Property<float> input(1.0f);
    Property<float> checked(makeOperatorNode(
        [](float value) {
            if (value < 0.0f)
                throw std::domain_error("negative");
            return value * 2.0f;
        },
        input));
    // The exception leaves through the write to input, and checked keeps 1 * 2 = 2 because nothing
    // was delivered.
    EXPECT_THROW(input = -1.0f, std::domain_error);
    EXPECT_EQ(checked.get(), 2.0f);
    // Shows that the throw neither disconnected the binding nor left the input's signal stuck in
    // its emitting state.
    input = 3.0f;
    EXPECT_EQ(checked.get(), 6.0f);
}

TEST(Binding, AnUninstalledBindingEvaluatesIntoNothing)
{
    Property<float> input(1.0f);
    // No property receives the result here, so the update caused by the next write has no target;
    // get() still returns the current 4 * 2.
    auto binding = makeBinding(input * 2.0f);
    input = 4.0f;
    EXPECT_EQ(binding->get(), 8.0f);
}

TEST(Binding, DestroyedBindingsDisconnectAndIdsAreNeverReused)
{
    Property<int> input(1);
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        auto binding = makeBinding(input);
        // The binding dies at the end of each turn. Ids that still rise show that a released one
        // is not handed out again.
        ids.push_back(binding->bindingId());
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);

    int evaluations = 0;
    {
        Property<int> bound(makeOperatorNode(
            [&evaluations](int value) {
                ++evaluations;
                return value;
            },
            input));
    }
    // Installing the binding already counted one evaluation, so the counter restarts once bound is
    // gone.
    evaluations = 0;
    input = 2;
    EXPECT_EQ(evaluations, 0);
}

// A slot of an input's emission replaces the binding of a property that watches the same input
// through a connection later in that emission: the dead node must not be reached.
TEST(Binding, ReplacingABindingDuringItsInputsEmission)
{
    Property<int> input(1);
    Property<int> replacement(100);
    Property<int> bound;
    input.valueChanged().connect([&](const int& value) {
        if (value == 2)
            bound = makeBinding(replacement);
    });
    // Connected after the slot above, so the slot runs first and destroys this binding while its
    // own connection is still due in the same emission.
    bound = makeBinding(input);
    input = 2;
    EXPECT_EQ(bound.get(), 100);
    input = 3;
    EXPECT_EQ(bound.get(), 100);
    replacement = 101;
    EXPECT_EQ(bound.get(), 101);
}

// The bound property's own observer gives it another binding while the old one is delivering. The
// new binding's value equals the delivered one: a different value would be a nested emit.
TEST(Binding, ReplacingABindingFromItsOwnDelivery)
{
    Property<int> input(1);
    Property<int> replacement(2);
    // Delivering 2 runs the observer below, which replaces this binding while it is still on the
    // call stack. The replacement also holds 2, so installing it emits nothing.
    Property<int> bound(makeBinding(input));
    bound.valueChanged().connect([&](const int& value) {
        if (value == 2)
            bound = makeBinding(replacement);
    });
    input = 2;
    EXPECT_EQ(bound.get(), 2);
    input = 3;
    EXPECT_EQ(bound.get(), 2);
    replacement = 7;
    EXPECT_EQ(bound.get(), 7);
}

namespace {

// Stands in for an operator node or a binding above a property node.
struct CountingParent : OxBindings::Private::Dirtyable
{
    int marks = 0;
    void markDirty() override { ++marks; }
    Dirtyable** parentVariable() override { return nullptr; }
    bool* dirtyVariable() override { return nullptr; }
};

} // namespace

TEST(Binding, APropertyNodeGivenAnotherPropertyStopsFollowingTheFirst)
{
    auto first = std::make_unique<Property<int>>(1);
    Property<int> second(2);
    CountingParent parent;
    OxBindings::Private::PropertyNode<int> node(*first);
    *node.parentVariable() = &parent;
    node.setProperty(second);
    EXPECT_EQ(node.evaluate(), 2);

    *first = 5;
    // Zero also shows that setProperty itself did not mark the parent.
    EXPECT_EQ(parent.marks, 0);
    Property<int> firstsNewHome;
    // A node still listening to the first property would follow its content here and evaluate to
    // 5.
    firstsNewHome = std::move(*first);
    first.reset();
    EXPECT_EQ(node.evaluate(), 2) << "neither the move nor the destruction of the first may reach the node";

    second = 3;
    EXPECT_EQ(parent.marks, 1);
    EXPECT_EQ(node.evaluate(), 3);
}
