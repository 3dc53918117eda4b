// Scene registry and load requests.
#include "engine/scene_manager.h"

#include <fmt/format.h>

#include "engine/log.h"

namespace engine {

// Scenes sit in a list in registration order, and both loads turn a name or build index into a
// position in it, which waits in pending. Nothing rejects duplicates: the lookups scan from the
// front, so the first one registered wins.
void SceneManager::Register(std::string name, int buildIndex, Builder builder) {
  entries.push_back(Entry{std::move(name), buildIndex, std::move(builder)});
}

const SceneManager::Entry* SceneManager::FindByName(std::string_view name) const {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

const SceneManager::Entry* SceneManager::FindByIndex(int index) const {
  for (const auto& e : entries)
    if (e.buildIndex == index) return &e;
  return nullptr;
}

bool SceneManager::Has(std::string_view name) const { return FindByName(name) != nullptr; }

int SceneManager::BuildIndexOf(std::string_view name) const {
  const Entry* e = FindByName(name);
  // A scene registered with index -1 looks the same as an unknown one here; Has tells them apart.
  return e ? e->buildIndex : -1;
}

void SceneManager::LoadScene(std::string_view name) {
  const Entry* e = FindByName(name);
  if (!e) {
    LogError("scene", name, "no scene of that name");
    // Returning before pending is touched keeps an earlier valid request alive.
    return;
  }
  // A position, not the pointer, because a later Register may reallocate entries; the third entry
  // gives 2. A newer request overwrites one still waiting.
  pending = static_cast<size_t>(e - entries.data());
}

void SceneManager::LoadScene(int buildIndex) {
  const Entry* e = FindByIndex(buildIndex);
  if (!e) {
    LogError("scene", fmt::format("build index {}", buildIndex), "no scene with that build index");
    return;
  }
  pending = static_cast<size_t>(e - entries.data());
}

}  // namespace engine
