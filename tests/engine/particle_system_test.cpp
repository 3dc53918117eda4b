// The coin shower's look, as it describes itself to the UI renderer.
#include <gtest/gtest.h>

#include <variant>

#include "engine/engine.h"
#include "engine/particle_system.h"

namespace {

// A coin shower describes its own look: each burst drops its coins in from
// above its rectangle, and they fall out of the bottom; rain is the world's.
TEST(CoinShower, EachBurstFallsThroughItsRectangleAndRainDrawsNothingHere) {
  engine::Engine e;
  auto& coins = e.CreateObject("coins").AddComponent<engine::ParticleSystem>();
  coins.look = engine::ParticleSystem::Look::Coins;
  auto& rain = e.CreateObject("rain").AddComponent<engine::ParticleSystem>();
  engine::UIDrawContext frame;
  frame.min = {0.0f, 0.0f};
  frame.max = {1280.0f, 720.0f};
  frame.realDelta = 1.0f / 60.0f;
  const auto describe = [&](engine::UIDrawer& drawer) {
    engine::UIDrawList list;
    drawer.Describe(frame, list);
    return list;
  };
  rain.Play();
  EXPECT_TRUE(describe(rain).items.empty());
  EXPECT_TRUE(describe(coins).items.empty());  // not started: nothing falls
  coins.Play();
  engine::UIDrawList burst = describe(coins);
  ASSERT_EQ(burst.items.size(), 120u);  // 60 coins, each a rim and a face
  for (const auto& item : burst.items) EXPECT_LT(std::get<engine::UIDrawList::Rect>(item).max.y, 0.0f);  // above the top
  int frames = 0;
  while (!describe(coins).items.empty() && frames < 600) ++frames;
  EXPECT_GT(frames, 30);
  EXPECT_LT(frames, 600);  // all gone out of the bottom, in a few seconds
  coins.Play();  // the next burst
  EXPECT_EQ(describe(coins).items.size(), 120u);
}

}  // namespace
