// The shipped truck, cargo and animal models against the game that draws
// them: every model a truck names is shipped, each truck's hubs and cargo
// bed sit where its template puts the wheels and the loads, its lamps are
// there, and the animals have the parts their graze cycle turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/model_file.h"
#include "engine/model_renderer.h"
#include "scenes/scene_parts.h"
#include "scenes/trucks.h"

namespace {

namespace fs = std::filesystem;

const engine::ModelLibrary& Shipped() {
  static const engine::ModelLibrary library = [] {
    engine::ModelLibrary l;
    l.LoadFolder((fs::path(HAULWAY_SOURCE_DIR) / "content" / "models").string());
    return l;
  }();
  return library;
}

// Where `object` sits in the axes of `root` (an ancestor), by its chain of local poses.
glm::vec3 PlaceIn(const engine::GameObject& root, const engine::GameObject& object) {
  glm::vec3 at = object.LocalPose().position;
  for (const engine::GameObject* o = object.Parent(); o && o != &root; o = o->Parent()) at = o->LocalPose().Apply(at);
  return at;
}

TEST(TruckModels, HubsBedAndLampsMatchEachTruckTemplate) {
  for (size_t i = 0; i < scenes::kTrucks.size(); ++i) {
    const scenes::TruckDef& def = scenes::kTrucks[i];
    SCOPED_TRACE(def.name);
    engine::Engine e;
    engine::GameObject& truck = scenes::BuildTruckTemplate(e, def, static_cast<int>(i));
    const auto* body = truck.FindChild("Body")->GetComponent<engine::ModelRenderer>();
    ASSERT_NE(body, nullptr);
    const engine::ModelData* model = Shipped().Find(body->model);
    ASSERT_NE(model, nullptr) << body->model;

    int wheels = 0;
    for (const char* axle : {"Front", "Middle", "Rear"})
      for (const char* side : {"L", "R"}) {
        const std::string mount = std::string("Wheel") + axle + side;
        const engine::GameObject* wheel = truck.FindChild(mount + "Model");
        const auto hub = model->NodePosition(std::string("Wheel_") + axle + side);
        ASSERT_EQ(wheel != nullptr, hub.has_value()) << mount;
        if (!wheel) continue;
        ++wheels;
        const glm::vec3 game = PlaceIn(truck, *wheel);
        EXPECT_LT(glm::distance(game, *hub), 0.01f) << mount;
      }
    EXPECT_EQ(wheels, def.tandem ? 6 : 4);

    const auto bed = model->NodePosition("CargoBed");
    ASSERT_TRUE(bed);
    for (const char* load : {"wood", "rocks", "barrels", "haystacks", "pipes"})
      EXPECT_LT(glm::distance(truck.FindChild(load)->LocalPose().position, *bed), 0.01f) << load;

    for (const char* lamp : {"Headlight_L", "Headlight_R", "TailLight_L", "TailLight_R"}) {
      const auto part = std::find_if(model->parts.begin(), model->parts.end(), [&](const auto& p) { return p.name == lamp; });
      EXPECT_NE(part, model->parts.end()) << lamp;
    }

    // Every model the truck and its loads name is shipped.
    std::vector<engine::ModelRenderer*> named;
    truck.GetComponentsInChildren(named);
    EXPECT_GT(named.size(), 10u);
    for (const engine::ModelRenderer* r : named) EXPECT_NE(Shipped().Find(r->model), nullptr) << r->model;
  }
}

TEST(TruckModels, AnimalsHaveTheirMovingParts) {
  for (const char* name : {"animal_cow", "animal_sheep", "animal_deer"}) {
    SCOPED_TRACE(name);
    const engine::ModelData* model = Shipped().Find(name);
    ASSERT_NE(model, nullptr);
    for (const char* part : {"Body", "Head", "Tail"})
      EXPECT_NE(std::find_if(model->parts.begin(), model->parts.end(), [&](const auto& p) { return p.name == part; }),
                model->parts.end())
          << part;
    // Standing on the ground, about as big as the game's animal.
    EXPECT_NEAR(model->boundsMin.y, 0.0f, 0.05f);
    EXPECT_GT(model->boundsMax.y, 0.8f);
    EXPECT_LT(model->boundsMax.y, 2.2f);
  }
}

}  // namespace
