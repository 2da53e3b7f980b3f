// Scene files: what they may say, and the one message each mistake gets.
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Animator.h"
#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {

// Loads small scenes written as JSON text and checks either the error a mistake raises or the
// values that reached the loaded objects. Each row of the error table pairs one faulty scene with
// the start of its message: the name of the source, the place of the fault and the complaint. The
// remaining tests cover text that is not JSON, "//" keys used as comments, and fields of several
// kinds read back from components. Probe has to be registered before a scene names it, or its rows
// would stop at the unknown component instead of the fault they are about.
TEST(SceneFile, BadFilesStopWithTheFileThePathAndWhatWasWrong) {
    Probe::Register();
    struct Case {
        const char* json;
        const char* message;
    };
    // Places are written as a path of keys and indexes counted from 0:
    // /objects/0/components/0/label is the label of the first component of the first object. A
    // missing key is reported at the block that lacks it, and the Button row gives the object's
    // scene path, /B, instead.
    const Case cases[] = {
        {"[1, 2]", "test scene: /: expected an object"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test scene: /objects/0/components/0/type: unknown component \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "lable": "x"}]}]})",
         "test scene: /objects/0/components/0/lable: unknown field \"lable\" of Probe"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": 3}]}]})",
         "test scene: /objects/0/components/0/label: expected a string, got an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Camera", "fieldOfView": "wide"}]}]})",
         "test scene: /objects/0/components/0/fieldOfView: expected a number, got a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "/Missing"}]}]})",
         "test scene: /objects/0/components/0/target: no object or template at \"/Missing\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "/A#Camera"}]}]})",
         "test scene: /objects/0/components/0/peer: no Camera on \"/A\""},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "test scene: /objects/0/position: expected a list of 3 numbers, got 2 entries"},
        {R"({"objects": [{"name": "A", "layer": "Nowhere"}]})",
         "test scene: /objects/0/layer: no layer named \"Nowhere\""},
        {R"({"objects": [{"tag": "Player"}]})", "test scene: /objects/0: missing \"name\""},
        {R"({"objects": [{"name": "A", "colour": [1, 0, 0]}]})",
         "test scene: /objects/0/colour: unknown key \"colour\""},
        {R"({"layers": {"40": "Far"}})", "test scene: /layers/40: layer numbers run from 0 to 31"},
        {R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "mesh": "teapot"}]}]})",
         "test scene: /objects/0/components/0/mesh: no mesh named \"teapot\""},
        {R"({"objects": [{"name": "B", "components": [{"type": "UIElement"}, {"type": "Button", "onClick": ["/B#Camera.Go"]}]}]})",
         "test scene: /B: Button.onClick: no Camera on /B"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Camera", "fieldOfView": 40, "fieldOfView": 50}]}]})",
         "test scene: /objects/0/components/0/fieldOfView: the key is given twice in one block"},
    };
    for (const Case& c : cases) {
        // A new world for each row, so nothing left by a rejected scene can affect the next one.
        TestWorld world;
        try {
            world.Load(c.json);
            // Records the failure and goes on, so one wrongly accepted scene does not hide the
            // results of the rows after it.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const SceneError& e) {
            // Only the start is compared, so a message may go on with more detail. A text shorter
            // than expected still fails, because substr then returns just what there is.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message) << e.what();
        }
    }
}

TEST(SceneFile, NotJsonIsReportedWithTheFileName) {
    try {
        (void)SceneLoader::FromText("{\"objects\": [", "broken.json");
        FAIL();
    } catch (const SceneError& e) {
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // text begins with this; the detail that follows is left open.
        EXPECT_EQ(std::string(e.what()).rfind("broken.json: not valid JSON", 0), 0u) << e.what();
    }
}

// The layers block is the delicate one: its other keys are layer numbers that must lie from 0 to
// 31, so "//" must not be taken for one.
TEST(SceneFile, CommentsAreAcceptedInEveryBlock) {
    TestWorld world;
    world.Load(R"({
      "//": "the file",
      "layers": {"//": "named layers", "8": "World"},
      "templates": [{"//": "a template", "name": "T"}],
      "objects": [{"//": "an object", "name": "A", "layer": "World",
                   "components": [{"//": "a component", "type": "Camera", "fieldOfView": 45}]}]
    })");
    EXPECT_EQ(world.Get<Camera>("A").fieldOfView, 45.0f);
    // The object gives its layer by name, and the name is resolved through the layers block of the
    // same scene: "World" is 8.
    EXPECT_EQ(world.Get("A").layer, 8);
}

TEST(SceneFile, FieldsOfEveryKindAreRead) {
    TestWorld world;
    world.Load(
        R"({"objects": [{"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [
        {"type": "MeshFilter", "mesh": "sphere"},
        {"type": "MeshRenderer", "material": {"shader": "unlit", "_Color": [0.5, 0.25, 1, 1]}},
        {"type": "Animator", "defaultState": "In", "states": [{"name": "In"}, {"name": "Out", "offset": [-100, 0], "alpha": 0}]}
      ]}]})");
    Object& a = world.Get("A");
    EXPECT_EQ(a.GetTransform().Position(), Vector3(1, 2, 3));
    EXPECT_NEAR(a.GetTransform().Forward().x, 1.0f, 1e-6f) << "90 degrees about Y turns +Z to +X";
    const MeshRenderer& r = *a.GetComponent<MeshRenderer>();
    // These fractions are exact in binary floating point, so the colour can be compared for
    // equality; the values worked out from rotation and scale need a tolerance.
    EXPECT_EQ(r.material.GetColor(), Color(0.5f, 0.25f, 1, 1));
    EXPECT_NEAR(r.WorldBounds().size.y, 2.0f, 1e-5f) << "a unit sphere at scale 2";
    // The test asks for no frame after loading, so the default state must already be current by
    // now.
    EXPECT_EQ(a.GetComponent<Animator>()->CurrentState(), "In");
}
} // namespace
