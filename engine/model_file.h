// Model files: glTF 2.0 binaries (.glb, made by tools/models in Blender)
// read into plain CPU-side mesh data with tinygltf: each mesh node a part
// in its own space with its place in the model, the colour of every vertex
// (material base colour times vertex colour, or its emissive colour where
// it glows), metal and roughness, and every named node's place. Nothing
// here draws; the desktop and browser renderers upload what this returns.
// Depends on tinygltf (libtinygltf-dev) and GLM.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ModelVertex {
  glm::vec3 position;  // in its part's space
  glm::vec3 normal;
  uint8_t color[4];     // rgba
  uint8_t material[4];  // metallic, roughness, emissive (0 or 255), unused
};

struct ModelPart {
  std::string name;     // the node's name
  glm::mat4 transform;  // part space to model space
  uint32_t firstIndex = 0, indexCount = 0;
};

struct ModelData {
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;  // into vertices, per part from its firstIndex
  std::vector<ModelPart> parts;
  std::map<std::string, glm::mat4, std::less<>> nodes;  // every named node, in model space
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};           // model space

  // The model-space place of a named node (a wheel hub, the cargo bed), or nothing.
  std::optional<glm::vec3> NodePosition(std::string_view name) const;
  size_t Triangles() const { return indices.size() / 3; }
};

// Reads one .glb file. A file that is missing, too large, not glTF, or
// holds data that does not fit its own buffers gives one log line naming
// the file and nothing back.
std::optional<ModelData> LoadModel(const std::string& path);

// Every model of a folder, by file name without ".glb", read once.
class ModelLibrary {
 public:
  // Reads every .glb in `folder`; models that cannot be read are left out
  // (each with its log line). Returns how many were read.
  int LoadFolder(const std::string& folder);
  const ModelData* Find(std::string_view name) const;
  const std::map<std::string, ModelData, std::less<>>& All() const { return models; }

 private:
  std::map<std::string, ModelData, std::less<>> models;
};

}  // namespace engine
