// Model files: reading .glb files into CPU-side mesh data.
#include "engine/model_file.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/log.h"

namespace engine {
namespace {

// Turns .glb files into flat vertex and index arrays and keeps them by file stem. LoadModel checks
// the size, reads the bytes, has tinygltf parse them with its file and image hooks refusing, then
// lets a Reader walk the scene's nodes and append to one ModelData. Data that does not fit throws
// a Failure from inside that walk; LoadModel catches it, logs it and returns nothing, so a
// half-filled model never gets out.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;  // our own models are well under 1 MB
// Limits the vertices of a whole model. ReadFloats allows three times this many elements, because
// an index list may be longer than its vertex list.
constexpr size_t kMaxVertices = 1u << 20;

struct Failure {
  std::string what;
};

// A model is one file: any outside file it names (a buffer or an image
// beside it) is refused, so a model cannot make the game read elsewhere.
bool RefuseFile(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err = "refers to an outside file " + path;
  return false;
}
bool NoFileExists(const std::string&, void*) { return false; }
std::string SamePath(const std::string& path, void*) { return path; }
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "writing is not allowed";
  return false;
}
bool NoImages(tinygltf::Image*, const int, std::string* err, std::string*, int, int, const unsigned char*, int, void*) {
  if (err) *err = "holds a picture; our models carry none";
  return false;
}

// The elements of accessor `index` as floats, `width` a vertex, checked against the buffer they lie in.
std::vector<float> ReadFloats(const tinygltf::Model& m, int index, int width) {
  if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) throw Failure{"an attribute names no accessor"};
  const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
  if (a.sparse.isSparse) throw Failure{"sparse accessors are not read"};
  const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  if (components < width) throw Failure{"an attribute has too few components"};
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) throw Failure{"an accessor names no buffer view"};
  const tinygltf::BufferView& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= m.buffers.size()) throw Failure{"a buffer view names no buffer"};
  const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(view.buffer)].data;
  const int componentBytes = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (componentBytes <= 0) throw Failure{"an accessor has an unknown component type"};
  const size_t element = static_cast<size_t>(components * componentBytes);
  // A stride of zero means tightly packed elements: three floats then step by 12 bytes.
  // Interleaved data gives its own, larger step.
  const size_t stride = view.byteStride ? view.byteStride : element;
  const size_t start = view.byteOffset + a.byteOffset;
  if (a.count > kMaxVertices * 3) throw Failure{"an accessor is too long"};
  // The last element needs only its own bytes, not a whole stride: three 12-byte elements at
  // stride 16 need 2 * 16 + 12 = 44 bytes. Testing the count first keeps count - 1 from wrapping
  // round at zero. The range must fit both the buffer and the view.
  if (a.count && (start + (a.count - 1) * stride + element > data.size() ||
                  a.byteOffset + (a.count - 1) * stride + element > view.byteLength))
    throw Failure{"an accessor reaches past its buffer"};
  std::vector<float> out;
  out.reserve(a.count * static_cast<size_t>(width));
  for (size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + i * stride;
    for (int c = 0; c < width; ++c) {
      const unsigned char* q = p + c * componentBytes;
      float v = 0.0f;
      switch (a.componentType) {
        // Copied with memcpy because nothing here guarantees that the bytes are aligned for a
        // float.
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, q, 4); break;
        // Normalized 255 becomes 1.0, while a plain 255 stays 255, which is what index lists need.
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = a.normalized ? *q / 255.0f : *q; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t s;
          std::memcpy(&s, q, 2);
          v = a.normalized ? s / 65535.0f : s;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          uint32_t u;
          std::memcpy(&u, q, 4);
          // Floats hold whole numbers exactly up to 2^24, well above kMaxVertices, so an index
          // that names a real vertex survives the conversion unchanged.
          v = static_cast<float>(u);
          break;
        }
        // Signed integers and doubles have a known size and get past the earlier check, but are
        // refused here.
        default: throw Failure{"an accessor has an unsupported component type"};
      }
      // Infinity is refused as well as NaN; either one in a position would spoil the model's
      // bounds.
      if (!std::isfinite(v)) throw Failure{"an attribute holds a value that is not a number"};
      out.push_back(v);
    }
  }
  return out;
}

// Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 gives 127.5 + 0.5 = 128.
// Values above 1, as an emissive colour times a vertex colour may be, end at 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

glm::mat4 NodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    // glTF and GLM both store matrices column by column, so the sixteen numbers copy straight
    // across.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
    return m;
  }
  // Each step multiplies on the right, so a point is scaled first, then rotated, then moved. A
  // field that is absent leaves its step out.
  glm::mat4 m(1.0f);
  if (n.translation.size() == 3)
    m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
  // glTF stores a quaternion as x, y, z, w, but this GLM constructor takes w first, hence index 3
  // in front.
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                  static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
  if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

// Walks the node tree depth first: Node hands meshes to Mesh, which hands each primitive to
// Primitive. It only appends to the index list, so the indices of one part stay together. Both
// references must outlive the reader.
class Reader {
 public:
  Reader(const tinygltf::Model& m, ModelData& out) : m(m), out(out) {}

  void Node(int index, const glm::mat4& parent, int depth) {
    if (index < 0 || static_cast<size_t>(index) >= m.nodes.size()) throw Failure{"a node names no node"};
    // Roots start at depth 0. A node that is its own descendant would otherwise recurse until the
    // stack ran out.
    if (depth > 32) throw Failure{"the node tree is too deep (or loops)"};
    const tinygltf::Node& n = m.nodes[static_cast<size_t>(index)];
    const glm::mat4 place = parent * NodeMatrix(n);
    // When two nodes share a name, the one visited later replaces the earlier.
    if (!n.name.empty()) out.nodes[n.name] = place;
    if (n.mesh >= 0) Mesh(n, place);
    for (int child : n.children) Node(child, place, depth + 1);
  }

 private:
  void Mesh(const tinygltf::Node& n, const glm::mat4& place) {
    if (static_cast<size_t>(n.mesh) >= m.meshes.size()) throw Failure{"a node names no mesh"};
    // firstIndex is taken before the primitives append, and the count is the growth afterwards:
    // from 300 to 336 indices gives first 300, count 36. A mesh used by two nodes is copied for
    // each.
    ModelPart part{n.name, place, static_cast<uint32_t>(out.indices.size()), 0};
    for (const tinygltf::Primitive& p : m.meshes[static_cast<size_t>(n.mesh)].primitives) Primitive(p, place);
    part.indexCount = static_cast<uint32_t>(out.indices.size()) - part.firstIndex;
    // A mesh without triangles leaves no part, though its node's place is still recorded.
    if (part.indexCount) out.parts.push_back(part);
  }

  void Primitive(const tinygltf::Primitive& p, const glm::mat4& place) {
    // An unset mode (-1) counts as triangles, the glTF default. Strips and fans are skipped too.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return;  // points and lines are not drawn
    const auto attribute = [&](const char* name) {
      const auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    if (attribute("POSITION") < 0) throw Failure{"a mesh has no positions"};
    const std::vector<float> positions = ReadFloats(m, attribute("POSITION"), 3);
    const size_t count = positions.size() / 3;
    if (out.vertices.size() + count > kMaxVertices) throw Failure{"too many vertices"};
    std::vector<float> normals = attribute("NORMAL") >= 0 ? ReadFloats(m, attribute("NORMAL"), 3) : std::vector<float>{};
    std::vector<float> colors;
    // Reading three components drops the alpha of an RGBA vertex colour; the alpha written below
    // comes from the material alone.
    if (const int c = attribute("COLOR_0"); c >= 0) colors = ReadFloats(m, c, 3);
    // The sizes are in floats, three per vertex for all three lists, so they compare directly.
    if ((!normals.empty() && normals.size() != positions.size()) || (!colors.empty() && colors.size() != positions.size()))
      throw Failure{"a mesh's attributes differ in length"};

    // Without a material these stand: white, fully metallic and fully rough, as glTF's defaults
    // are.
    glm::vec4 base(1.0f);
    float metallic = 1.0f, roughness = 1.0f;
    glm::vec3 emissive(0.0f);
    if (p.material >= 0) {
      if (static_cast<size_t>(p.material) >= m.materials.size()) throw Failure{"a mesh names no material"};
      const tinygltf::Material& mat = m.materials[static_cast<size_t>(p.material)];
      const auto& pbr = mat.pbrMetallicRoughness;
      if (pbr.baseColorFactor.size() == 4)
        base = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2], pbr.baseColorFactor[3]};
      metallic = static_cast<float>(pbr.metallicFactor);
      roughness = static_cast<float>(pbr.roughnessFactor);
      if (mat.emissiveFactor.size() == 3) emissive = {mat.emissiveFactor[0], mat.emissiveFactor[1], mat.emissiveFactor[2]};
    }
    const bool glows = emissive.r + emissive.g + emissive.b > 0.0f;

    // Indices in the file count from the primitive's own first vertex. Adding this offset makes
    // them model-wide: index 2 in a primitive that starts at vertex 100 becomes 102.
    const uint32_t first = static_cast<uint32_t>(out.vertices.size());
    for (size_t i = 0; i < count; ++i) {
      ModelVertex v{};
      v.position = {positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
      v.normal = normals.empty() ? glm::vec3(0, 1, 0) : glm::vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
      // Glowing surfaces take the emissive colour in place of the base colour; vertex colours
      // multiply either one.
      glm::vec3 c = glows ? emissive : glm::vec3(base);
      if (!colors.empty()) c *= glm::vec3(colors[i * 3], colors[i * 3 + 1], colors[i * 3 + 2]);
      v.color[0] = Byte(c.r);
      v.color[1] = Byte(c.g);
      v.color[2] = Byte(c.b);
      v.color[3] = Byte(base.a);
      v.material[0] = Byte(metallic);
      v.material[1] = Byte(roughness);
      v.material[2] = glows ? 255 : 0;
      out.vertices.push_back(v);
      // The stored position stays in part space; only the bounds use the placed point.
      const glm::vec3 w = glm::vec3(place * glm::vec4(v.position, 1.0f));
      // The model's very first vertex sets both corners. Starting from the zero defaults would
      // stretch the box to the origin.
      if (out.vertices.size() == 1) out.boundsMin = out.boundsMax = w;
      out.boundsMin = glm::min(out.boundsMin, w);
      out.boundsMax = glm::max(out.boundsMax, w);
    }
    if (p.indices >= 0) {
      const std::vector<float> indices = ReadFloats(m, p.indices, 1);
      if (indices.size() % 3) throw Failure{"a triangle list is cut short"};
      for (float index : indices) {
        // Checked against this primitive's own count, so an index cannot reach vertices of another
        // primitive.
        if (index >= static_cast<float>(count)) throw Failure{"an index names no vertex"};
        out.indices.push_back(first + static_cast<uint32_t>(index));
      }
    } else {
      // Without an index list, each three vertices in a row form a triangle.
      if (count % 3) throw Failure{"a triangle list is cut short"};
      for (uint32_t i = 0; i < count; ++i) out.indices.push_back(first + i);
    }
  }

  const tinygltf::Model& m;
  ModelData& out;
};

}  // namespace

std::optional<glm::vec3> ModelData::NodePosition(std::string_view name) const {
  const auto it = nodes.find(name);
  if (it == nodes.end()) return std::nullopt;
  // The fourth column of the matrix holds its translation.
  return glm::vec3(it->second[3]);
}

std::optional<ModelData> LoadModel(const std::string& path) {
  std::error_code error;
  // The size is known before the buffer is allocated, so an oversized file costs no memory.
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) {
    LogError("model", path, "cannot be read: " + error.message());
    return std::nullopt;
  }
  if (bytes > kMaxFileBytes) {
    LogError("model", path, fmt::format("is {} bytes, more than a model may be", bytes));
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> data(static_cast<size_t>(bytes));
  // Also fails when the file could not be opened or yields fewer bytes than its size promised.
  if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
    LogError("model", path, "cannot be read");
    return std::nullopt;
  }

  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&NoFileExists, &SamePath, &RefuseFile, &RefuseWrite, nullptr});
  loader.SetImageLoader(&NoImages, nullptr);
  tinygltf::Model gltf;
  std::string err, warn;
  if (!loader.LoadBinaryFromMemory(&gltf, &err, &warn, data.data(), static_cast<unsigned int>(data.size()), "")) {
    std::replace(err.begin(), err.end(), '\n', ' ');
    LogError("model", path, "is not a glTF binary we can read: " + err);
    return std::nullopt;
  }
  ModelData model;
  try {
    Reader reader(gltf, model);
    // An unset default scene is negative, and the first scene is used then.
    const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
    if (static_cast<size_t>(scene) >= gltf.scenes.size()) throw Failure{"has no scene"};
    for (int root : gltf.scenes[static_cast<size_t>(scene)].nodes) reader.Node(root, glm::mat4(1.0f), 0);
    if (model.parts.empty()) throw Failure{"has no triangles"};
  } catch (const Failure& failure) {
    LogError("model", path, failure.what);
    return std::nullopt;
  }
  return model;
}

int ModelLibrary::LoadFolder(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // With the error code passed in, a missing folder gives an empty loop and is reported below
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".glb") files.push_back(entry.path());
  if (error) {
    LogError("model", folder, "cannot be listed: " + error.message());
    return 0;
  }
  // Directory order is unspecified; sorting keeps the order of loading and of log lines steady.
  std::sort(files.begin(), files.end());
  int read = 0;
  for (const auto& file : files)
    if (auto model = LoadModel(file.string())) {
      // "car.glb" is stored as "car". A later folder's model of the same name replaces the earlier
      // one.
      models.insert_or_assign(file.stem().string(), std::move(*model));
      ++read;
    }
  return read;
}

// The pointer leads into the map, whose entries do not move when others are added. Loading a model
// of the same name again changes the data behind it.
const ModelData* ModelLibrary::Find(std::string_view name) const {
  const auto it = models.find(name);
  return it == models.end() ? nullptr : &it->second;
}

}  // namespace engine
