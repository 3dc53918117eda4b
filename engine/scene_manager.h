// Scenes by name and build index, each made by a registered builder. A
// load asked for during a frame happens at the end of that frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

class SceneManager {
 public:
  using Builder = std::function<void(Engine&)>;

  void Register(std::string name, int buildIndex, Builder builder);
  bool Has(std::string_view name) const;
  int BuildIndexOf(std::string_view name) const;  // -1 when unknown

  // Deferred to the end of the frame; an unknown scene is logged and ignored.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);

  const std::string& ActiveName() const { return activeName; }
  int ActiveBuildIndex() const { return activeIndex; }
  int LoadCount() const { return loads; }

 private:
  friend class Engine;
  struct Entry {
    std::string name;
    int buildIndex;
    Builder builder;
  };
  const Entry* FindByName(std::string_view name) const;
  const Entry* FindByIndex(int index) const;

  std::vector<Entry> entries;
  std::optional<size_t> pending;
  std::string activeName;
  int activeIndex = -1;
  int loads = 0;
};

}  // namespace engine
