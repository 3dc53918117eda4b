// ParticleSystem: the coin shower's look.
#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

// Moves and draws the coin shower in one call, so each call advances it by realDelta. Play raises
// playCount; a difference from seenPlays adds a burst to the coins still falling, which are then
// moved, dropped once below the rectangle, and drawn.
void ParticleSystem::Describe(const UIDrawContext& context, UIDrawList& out) {
  if (look != Look::Coins) return;
  Shower& s = *shower;
  const glm::vec2 min = context.min, max = context.max;
  // Several Play calls between two draws give one burst.
  if (playCount != s.seenPlays) {
    // A new burst: coins dropping in from above the top edge, spinning as they fall.
    s.seenPlays = playCount;
    // Seeding from the play count makes a given burst number repeat its random sequence.
    std::mt19937 random(static_cast<uint32_t>(playCount * 7919));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
      Coin coin;
      coin.position = {min.x + (max.x - min.x) * unit(random), min.y - (40.0f + 400.0f * unit(random))};
      coin.velocity = {(unit(random) - 0.5f) * 120.0f, 60.0f + 160.0f * unit(random)};
      coin.spin = unit(random) * 6.28f;
      coin.spinRate = 4.0f + 6.0f * unit(random);
      coin.size = 26.0f + 14.0f * unit(random);
      s.coins.push_back(coin);
    }
  }
  const float dt = context.realDelta;
  for (Coin& coin : s.coins) {
    coin.velocity.y += 900.0f * dt;
    coin.position += coin.velocity * dt;
    coin.spin += coin.spinRate * dt;
  }
  std::erase_if(s.coins, [&](const Coin& c) { return c.position.y > max.y + c.size; });
  const float opacity = context.opacity;
  for (const Coin& coin : s.coins) {
    // The cosine narrows the coin as it turns. At size 30, edge-on, the 0.12 floor leaves a half
    // width of 1.8.
    const glm::vec2 half{std::max(std::abs(std::cos(coin.spin)), 0.12f) * coin.size * 0.5f, coin.size * 0.5f};
    out.AddRect(coin.position - half, coin.position + half, {0.66f, 0.45f, 0.05f, opacity}, half.x);
    // That 1.8 less 2.5 would be negative, so 0.5 is used.
    const glm::vec2 inner = glm::max(half - glm::vec2(2.5f), glm::vec2(0.5f));
    out.items.push_back(UIDrawList::Rect{coin.position - inner, coin.position + inner, {1.0f, 0.85f, 0.25f, opacity},
                                         {0.93f, 0.68f, 0.12f, opacity}, inner.x, 0.0f});
  }
}

}  // namespace engine
