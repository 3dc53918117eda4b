// Checkpoint tasks and messages on the real gameplay scene: the pickup and
// drop timelines with their log lines, the truck set down and given back,
// the default heading, colliders that are not the truck, several truck
// colliders arriving at once, and the message box's typing and replacing.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/box_collider.h"
#include "engine/terrain.h"
#include "engine/ui_text.h"
#include "gameplay/checkpoint_manager.h"
#include "gameplay/pickup_system.h"
#include "gameplay/player_manager.h"
#include "gameplay_run.h"
#include "minimap/map_marker.h"

namespace {

using gameplay::CheckpointManager;
using gameplay::PickupSystem;

class CheckpointTasks : public GameplayRun {
 protected:
  engine::GameObject& Current() { return *Level().checkpoints[static_cast<size_t>(Level().checkpointNumber)]; }
  engine::BoxCollider& Volume(engine::GameObject& checkpoint) { return *checkpoint.GetComponent<engine::BoxCollider>(); }
  PickupSystem& Task(engine::GameObject& checkpoint) { return *checkpoint.GetComponent<PickupSystem>(); }
  gameplay::PlayerManager& Cargo() { return *gm().playerClone->GetComponent<gameplay::PlayerManager>(); }
  bool FadeIn() { return gm().fadePanel->GetComponent<engine::Animator>()->GetBool("FadeIn"); }
  CheckpointManager& Box() { return *CheckpointManager::instance; }

  // Drives the truck into the current checkpoint (set down in the middle of
  // its trigger, as high over the ground there as it stands now over its
  // own: checkpoints lie up and down the level's hills); returns once its
  // task has started.
  void Arrive() {
    engine::GameObject& checkpoint = Current();
    const auto* terrain = gm().levelClone->GetComponentInChildren<engine::Terrain>();
    const glm::vec3 from = gm().playerClone->Position();
    glm::vec3 at = checkpoint.WorldPose().Apply(Volume(checkpoint).center);
    at.y = terrain ? terrain->WorldHeightAt(at.x, at.z) + from.y - terrain->WorldHeightAt(from.x, from.z) : from.y;
    gm().playerClone->SetPosition(at);
    Body().SetVelocity(glm::vec3(0.0f));
    Body().SetAngularVelocity(glm::vec3(0.0f));
    RunUntil([&] { return !Volume(checkpoint).enabled(); }, 1.0);
    ASSERT_FALSE(Volume(checkpoint).enabled()) << "the truck never reached " << checkpoint.name;
  }
};

TEST_F(CheckpointTasks, APickupFadesSetsTheTruckDownLoadsAndMovesOn) {
  AddSoundService();
  Start(2);  // Pickup of barrels, then haystacks, then a drop
  engine::GameObject& first = Current();
  PickupSystem& task = Task(first);
  ASSERT_EQ(task.selectTaskType, PickupSystem::TaskType::Pickup);
  ASSERT_EQ(task.selectPickupType, PickupSystem::PickupType::Barrels);
  Run(1.5);
  Box().HideCheckpointMessage();
  Arrive();
  EXPECT_FALSE(Truck().canControl);
  EXPECT_EQ(first.FindChild("minimapItem"), nullptr);  // its marker went at once

  Run(2.0 - kFrame);
  EXPECT_FALSE(gm().fadePanel->ActiveSelf());
  EXPECT_TRUE(Truck().EngineRunning());
  Run(kFrame);  // 2 s
  EXPECT_TRUE(gm().fadePanel->ActiveSelf());
  EXPECT_TRUE(FadeIn());
  EXPECT_FALSE(Truck().EngineRunning());

  Run(0.5);  // 2.5 s
  const engine::Pose leave = task.leavePosition->WorldPose();
  EXPECT_LT(glm::distance(gm().playerClone->Position(), leave.position), 1e-3f);
  EXPECT_NEAR(std::abs(glm::dot(gm().playerClone->Rotation(), leave.rotation)), 1.0f, 1e-4f);
  EXPECT_TRUE(Cargo().barrels->ActiveSelf());
  EXPECT_FALSE(Cargo().wood->ActiveSelf());
  EXPECT_FALSE(FadeIn());
  EXPECT_TRUE(gm().fadePanel->ActiveSelf());

  Run(0.5);  // 3 s
  EXPECT_FALSE(gm().fadePanel->ActiveSelf());
  EXPECT_EQ(Level().checkpointNumber, 1);
  EXPECT_FALSE(first.ActiveSelf());
  EXPECT_TRUE(Level().checkpoints[1]->ActiveSelf());
  EXPECT_FALSE(Box().checkpointContainer->ActiveSelf());

  const int popups = Played("popup");
  Run(1.0);  // the next message, a second later
  EXPECT_TRUE(Box().checkpointContainer->ActiveSelf());
  EXPECT_EQ(Box().checkpointHeader->text, "Pickup");
  EXPECT_EQ(Played("popup"), popups + 1);
  EXPECT_FALSE(Truck().canControl);  // still stopped until the box is dismissed
  EXPECT_FALSE(Truck().EngineRunning());
  Box().HideCheckpointMessage();
  EXPECT_TRUE(Truck().canControl);
  EXPECT_TRUE(Truck().EngineRunning());
  EXPECT_FALSE(Box().checkpointContainer->ActiveSelf());

  // A second pickup before a drop shows both loads, the new one on top of the first.
  const float deck = Cargo().barrels->LocalPose().position.y;
  Arrive();
  Run(3.0);
  EXPECT_TRUE(Cargo().barrels->ActiveSelf());
  EXPECT_TRUE(Cargo().haystacks->ActiveSelf());
  EXPECT_FLOAT_EQ(Cargo().barrels->LocalPose().position.y, deck);
  EXPECT_GE(Cargo().haystacks->LocalPose().position.y, deck + gameplay::PlayerManager::LoadHeight(*Cargo().barrels));
  EXPECT_GT(gameplay::PlayerManager::LoadHeight(*Cargo().barrels), 0.8f);  // the barrels stand 0.92 m

  // After the drop the next load stands on the deck again.
  Arrive();
  Run(3.0);
  EXPECT_FALSE(Cargo().haystacks->ActiveSelf());
  Cargo().haystacks->SetActive(true);
  Cargo().StackLoad(*Cargo().haystacks);
  EXPECT_FLOAT_EQ(Cargo().haystacks->LocalPose().position.y, deck);
}

TEST_F(CheckpointTasks, AfterAFailureNoTaskMessageOrCheckpointMovesOnAndNothingRestartsTheTruck) {
  // The level fails at each point of a pickup in flight: arrived, faded out, set down.
  for (double failAfter : {0.5, 2.2, 2.7}) {
    Start(1);  // a pickup, then a drop
    Run(1.5);
    Box().HideCheckpointMessage();
    Arrive();
    Run(failAfter);
    gm().LevelFail();
    Run(10.0);  // past the failed panel
    EXPECT_TRUE(gm().failPanel->ActiveSelf()) << failAfter;
    EXPECT_EQ(Level().checkpointNumber, 0) << failAfter;
    EXPECT_FALSE(Level().checkpoints[1]->ActiveSelf()) << failAfter;
    EXPECT_FALSE(Box().checkpointContainer->ActiveSelf()) << failAfter;
    EXPECT_FALSE(gm().fadePanel->ActiveSelf()) << failAfter;
    Box().HideCheckpointMessage();
    EXPECT_FALSE(Truck().EngineRunning()) << failAfter;
    EXPECT_FALSE(Truck().canControl) << failAfter;
    // A stray advance changes nothing either.
    Level().CheckpointComplete();
    Run(2.0);
    EXPECT_EQ(Level().checkpointNumber, 0) << failAfter;
    EXPECT_FALSE(Box().checkpointContainer->ActiveSelf()) << failAfter;
  }
}

TEST_F(CheckpointTasks, AMessageBoxUpWhenTheLevelFailsClosesWithoutGivingTheTruckBack) {
  Start(0);
  Run(1.5);
  ASSERT_TRUE(Box().checkpointContainer->ActiveSelf());
  gm().LevelFail();
  Run(6.0);
  ASSERT_FALSE(Truck().EngineRunning());
  Box().HideCheckpointMessage();
  EXPECT_FALSE(Box().checkpointContainer->ActiveSelf());
  EXPECT_FALSE(Truck().EngineRunning());
  Run(1.0);
  EXPECT_FALSE(Truck().EngineRunning());
}

TEST_F(CheckpointTasks, ADropUnloadsEverythingWithItsLogLinesInOrder) {
  Start(1);  // a pickup, then a drop
  Level().CheckpointComplete();
  ASSERT_EQ(Task(Current()).selectTaskType, PickupSystem::TaskType::Drop);
  Cargo().wood->SetActive(true);
  Cargo().rocks->SetActive(true);
  engine::LogCapture log;
  Arrive();
  EXPECT_TRUE(log.Contains("DropCondition Running"));
  Run(1.0 - kFrame);
  EXPECT_FALSE(gm().fadePanel->ActiveSelf());
  Run(kFrame);  // 1 s
  EXPECT_TRUE(gm().fadePanel->ActiveSelf());
  EXPECT_TRUE(FadeIn());
  Run(0.5);  // 1.5 s: set down, still loaded
  EXPECT_LT(glm::distance(gm().playerClone->Position(), Task(Current()).leavePosition->Position()), 1e-3f);
  EXPECT_TRUE(Cargo().wood->ActiveSelf());
  EXPECT_FALSE(log.Contains("Loading = true"));
  Run(0.5);  // 2 s: unloaded, the fade off in the same step
  EXPECT_FALSE(Cargo().wood->ActiveSelf());
  EXPECT_FALSE(Cargo().rocks->ActiveSelf());
  EXPECT_FALSE(FadeIn());
  EXPECT_FALSE(gm().fadePanel->ActiveSelf());
  std::vector<std::string> wanted{"DropCondition Running", "Loading = true", "LevelComplete", "Before 2nd Wait",
                                  "Loading = False"};
  std::vector<std::string> seen;
  for (const std::string& line : log.Lines())
    if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) seen.push_back(line);
  EXPECT_EQ(seen, wanted);

  // The last checkpoint stays on with its collider off; the truck stays stopped until completion.
  EXPECT_TRUE(Level().checkpoints.back()->ActiveSelf());
  EXPECT_FALSE(Truck().canControl);
  EXPECT_FALSE(Truck().EngineRunning());
  Run(Level().waitToComplete);
  EXPECT_TRUE(gm().completePanel->ActiveSelf());
}

TEST_F(CheckpointTasks, ADropWithoutAHeadingShowsObjective) {
  Start(1);
  Level().CheckpointComplete();
  EXPECT_EQ(Task(Current()).checkpointHeader, "");
  Run(1.0 + kFrame);
  EXPECT_EQ(Box().checkpointHeader->text, "Objective");
  EXPECT_EQ(PickupSystem{}.checkpointHeader, "Objective");
}

TEST_F(CheckpointTasks, ColliderNotTaggedPlayerChangesNothing) {
  Start(0);
  engine::GameObject& checkpoint = Current();
  auto& crate = e.CreateObject("Crate");
  crate.AddComponent<engine::RigidBody>();
  crate.AddComponent<engine::BoxCollider>();
  crate.SetPosition(checkpoint.Position() + glm::vec3(0.0f, 1.0f, 0.0f));
  Run(3.0);
  EXPECT_TRUE(Volume(checkpoint).enabled());
  EXPECT_EQ(Level().checkpointNumber, 0);
  EXPECT_TRUE(Truck().canControl);
  EXPECT_NE(checkpoint.FindChild("minimapItem"), nullptr);
}

TEST_F(CheckpointTasks, SeveralTruckCollidersArrivingInOneStepStartTheTaskOnce) {
  Start(1);
  Level().CheckpointComplete();  // the drop, which logs its start
  std::vector<engine::Collider*> parts;
  gm().playerClone->GetComponentsInChildren(parts);
  ASSERT_GE(parts.size(), 2u);  // chassis and cabin, both inside the 10 m volume
  engine::LogCapture log;
  Arrive();
  Run(3.0);
  EXPECT_EQ(log.Count("DropCondition Running"), 1);
  EXPECT_EQ(log.Count("Loading = true"), 1);
  EXPECT_EQ(Level().checkpointNumber, 2);
}

TEST_F(CheckpointTasks, TheMessageTypesAtTheBoxSpeed) {
  Start(0);
  Run(1.0);  // the level's own first message has come
  CheckpointManager& box = Box();
  box.HideCheckpointMessage();
  struct Case {
    float textSpeed;
    double perCharacter;  // 0: all in the first frame
  } cases[] = {{0.1f, 0.9}, {0.95f, 0.05}, {1.0f, 0.0}, {1.5f, 0.0}};
  for (const Case& c : cases) {
    box.textSpeed = c.textSpeed;
    box.ShowCheckpointMessage("Heading", "abcd");
    EXPECT_EQ(box.checkpointHeader->text, "Heading");  // at once
    EXPECT_EQ(box.checkpointMessage->text, "");
    e.Frame(kFrame);
    if (c.perCharacter == 0.0) {
      EXPECT_EQ(box.checkpointMessage->text, "abcd<color=#00000000></color>") << c.textSpeed;
      continue;
    }
    EXPECT_EQ(box.checkpointMessage->text, "a<color=#00000000>bcd</color>") << c.textSpeed;
    // The next character a frame either side of its time (the timer is a float).
    const long frames = std::lround(c.perCharacter / kFrame);
    for (long i = 0; i < frames - 1; ++i) e.Frame(kFrame);
    EXPECT_EQ(box.checkpointMessage->text.substr(0, 2), "a<") << c.textSpeed;
    e.Frame(kFrame);
    e.Frame(kFrame);
    EXPECT_EQ(box.checkpointMessage->text.substr(0, 3), "ab<") << c.textSpeed;
  }
}

TEST_F(CheckpointTasks, DismissingEarlyGivesTheTruckBackAndTheTypingStillCompletes) {
  AddSoundService();
  Start(0);
  Run(1.0);  // the level's own first message has come
  CheckpointManager& box = Box();
  Truck().KillEngine();
  Truck().canControl = false;
  box.textSpeed = 0.9f;  // 0.1 s a character
  box.ShowCheckpointMessage("Pickup", "abcdef");
  Run(0.2);
  engine::LogCapture log;
  const int clicks = Played("button_click");
  box.HideCheckpointMessage();
  EXPECT_FALSE(box.checkpointContainer->ActiveSelf());
  EXPECT_TRUE(Truck().EngineRunning());
  EXPECT_TRUE(Truck().canControl);
  EXPECT_EQ(Played("button_click"), clicks + 1);
  EXPECT_FALSE(log.Contains("Text Animation Completed!"));
  Run(0.6);
  EXPECT_EQ(log.Count("Text Animation Completed!"), 1);
  EXPECT_EQ(box.checkpointMessage->text, "abcdef<color=#00000000></color>");
}

TEST_F(CheckpointTasks, ASecondMessageReplacesOneStillBeingTyped) {
  Start(0);
  Run(1.0);  // the level's own first message has come
  CheckpointManager& box = Box();
  box.textSpeed = 0.9f;
  box.ShowCheckpointMessage("One", "first message here");
  Run(0.3);
  engine::LogCapture log;
  box.ShowCheckpointMessage("Two", "second");
  const std::string second = "second";
  for (int frame = 0; frame < 60; ++frame) {
    e.Frame(kFrame);
    const std::string& shown = box.checkpointMessage->text;
    // Every frame shows a stage of the second message, never the first.
    EXPECT_EQ(shown.find("first"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind(second.substr(0, 1), 0), 0u) << shown;
  }
  EXPECT_EQ(box.checkpointHeader->text, "Two");
  EXPECT_EQ(log.Count("Text Animation Completed!"), 1);
}

}  // namespace
