// Renderer: gathering what is live, culling it, and drawing it.
#include "runtime/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <random>

#include "engine/content_root.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/animation.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/particle_system.h"
#include "engine/render_group.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "runtime/render/meshes.h"

namespace runtime {
namespace {

constexpr int kRainDrops = 3000;
// The sun's shadow map: a square this many texels a side over this many metres round the ground the
// eye looks at, so the shadows near the truck stay sharp while software GL draws only what is close.
constexpr int kShadowMapSize = 512;
constexpr float kShadowReach = 36.0f;  // metres from the map's centre to its edge
constexpr int kShadowUnit = 3;         // the texture unit the map stays bound to
// The map is drawn again only when its place or what casts into it has moved (by a centimetre or so),
// and at least this often for what moves in place (an animal's nodding head).
constexpr unsigned kShadowRefresh = 30;
constexpr float kFixedWarmStep = 1.0f / 60.0f;
constexpr float kCoarseGround = 150.0f;  // metres from the eye to a ground chunk's nearest point for its coarse triangles
constexpr float kFarDetail = 45.0f;  // metres from the eye beyond which round shapes use fewer sides
constexpr float kBeaconFade = 4.0f;   // metres outside a beacon's radius over which it fades out towards the eye
// Small solid things this deep into the fog (share of the way from its start to its end) are not drawn:
// they would show as a few pixels of nearly fog colour, and a software renderer pays for every vertex.
constexpr float kDeepFog = 0.72f;
constexpr float kSmall = 7.0f;  // metres: the radius below which a thing counts as small
// Nor is anything drawn whose radius is less than this share of its distance (about four pixels
// across at 720 lines): a far tree's trunk, a far rock.
constexpr float kTiny = 0.0055f;
// A solid body with no look of its own (a truck before its model is built).
constexpr glm::vec4 kBodyFallbackColor{0.78f, 0.3f, 0.2f, 1.0f};

glm::vec4 QuatVec(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  std::array<glm::vec4, 6> planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                     row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  return planes;
}

bool SphereVisible(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

bool BoxVisible(const std::array<glm::vec4, 6>& planes, const glm::vec3& lo, const glm::vec3& hi) {
  for (const glm::vec4& p : planes) {
    const glm::vec3 far{p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z};
    if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
  }
  return true;
}

template <class V>
GLuint MakeBuffer(GLenum target, const std::vector<V>& data) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(V)), data.data(), GL_STATIC_DRAW);
  return buffer;
}

void SetVec3(ShaderProgram& p, const char* name, const glm::vec3& v) { glUniform3fv(p.Uniform(name), 1, glm::value_ptr(v)); }

// The gathering's component look-ups, which try only the parts of the world
// (Component::kWorldPart): most components of a scene are colliders.
template <class T>
const T* WorldPart(const engine::GameObject& object) {
  for (const auto& c : object.Components())
    if (c->DrawKinds() & engine::Component::kWorldPart)
      if (const auto* t = dynamic_cast<const T*>(c.get())) return t;
  return nullptr;
}

// A running signature of what the shadow map shows: values rounded to `step`, so a body
// settling by a hair on its springs does not count as a move.
void Sign(uint64_t& h, const float* values, size_t count, float step) {
  for (size_t i = 0; i < count; ++i) {
    h ^= static_cast<uint64_t>(static_cast<int64_t>(std::lround(values[i] / step)));
    h *= 1099511628211ull;
  }
}

}  // namespace

struct Renderer::GpuTerrain {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::vector<TerrainChunk> chunks;
  GLuint roadVao = 0, roadVbo = 0, roadIbo = 0;
  std::vector<TerrainChunk> roadChunks;

  ~GpuTerrain() {
    const GLuint buffers[] = {vbo, ibo, roadVbo, roadIbo};
    glDeleteBuffers(4, buffers);
    const GLuint arrays[] = {vao, roadVao};
    glDeleteVertexArrays(2, arrays);
  }
};

struct Renderer::Gathered {
  struct Model {
    GpuModel* model;
    glm::mat4 world;
    glm::vec4 tint;
    const engine::Animation* animation;
  };
  engine::Camera* camera = nullptr;
  std::vector<Model> models;
  bool inModel = false;  // under an object whose model stands for its built-in look
  std::vector<Instance> opaque[3], glow[3], shadows[3];
  std::vector<engine::GameObject*> bodies;
  std::vector<const engine::Terrain*> terrains;
  const engine::ParticleSystem* rain = nullptr;
  // Groups met on the walk, looked into once the view is known (the camera is found on the same walk).
  std::vector<std::pair<engine::GameObject*, const engine::RenderGroup*>> groups;
  bool inGroup = false;
};

Renderer::Renderer() = default;

Renderer::~Renderer() {
  terrains.clear();
  for (auto& [name, model] : models) {
    glDeleteBuffers(1, &model.vbo);
    glDeleteBuffers(1, &model.ibo);
    glDeleteVertexArrays(1, &model.vao);
  }
  glDeleteBuffers(1, &modelInstanceBuffer);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteTextures(1, &shadowTexture);
  for (auto& detail : shapes)
    for (ShapeMesh& s : detail) {
#ifdef __EMSCRIPTEN__
      glDeleteBuffers(1, &s.copyNumbers);
#endif
      glDeleteBuffers(1, &s.vbo);
      glDeleteBuffers(1, &s.ibo);
      glDeleteVertexArrays(1, &s.vao);
    }
  glDeleteBuffers(1, &instanceBuffer);
#ifdef __EMSCRIPTEN__
  glDeleteBuffers(1, &copyBuffer);
#endif
  glDeleteBuffers(1, &rainBuffer);
  glDeleteVertexArrays(1, &rainVao);
  glDeleteVertexArrays(1, &emptyVao);
}

bool Renderer::Init(const engine::ModelLibrary* models, bool prewarm) {
  if (!meshProgram.Build("mesh", shaders::kMeshVertex, shaders::kColorFragment, programs) ||
      !modelProgram.Build("model", shaders::kModelVertex, shaders::kColorFragment, programs) ||
      !terrainProgram.Build("terrain", shaders::kTerrainVertex, shaders::kTerrainFragment, programs) ||
      !unshadedTerrainProgram.Build("unshaded terrain", shaders::kTerrainVertex, shaders::kTerrainUnshadedFragment,
                                    programs) ||
      !glowProgram.Build("glow", shaders::kGlowVertex, shaders::kGlowFragment, programs) ||
      !skyProgram.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment, programs) ||
      !rainProgram.Build("rain", shaders::kRainVertex, shaders::kRainFragment, programs))
    return false;

  glGenBuffers(1, &instanceBuffer);
  const MeshData meshes[3][2] = {
      {UnitBox(), UnitBox()}, {UnitCylinder(12), UnitCylinder(6)}, {UnitSphere(10, 7), UnitSphere(6, 4)}};
  for (int i = 0; i < 6; ++i) {
    ShapeMesh& s = shapes[static_cast<size_t>(i / 2)][static_cast<size_t>(i % 2)];
    const MeshData& one = meshes[i / 2][i % 2];
#ifdef __EMSCRIPTEN__
    // The mesh repeated, as many times as a draw takes copies and 16-bit indices reach.
    s.copiesPerDraw = std::min<size_t>(shaders::kShapeCopies, 65536 / one.vertices.size());
    MeshData repeated;
    std::vector<float> numbers;
    for (size_t copy = 0; copy < s.copiesPerDraw; ++copy) {
      const auto base = static_cast<uint16_t>(copy * one.vertices.size());
      repeated.vertices.insert(repeated.vertices.end(), one.vertices.begin(), one.vertices.end());
      numbers.insert(numbers.end(), one.vertices.size(), static_cast<float>(copy));
      for (const uint16_t index : one.indices) repeated.indices.push_back(static_cast<uint16_t>(base + index));
    }
    const MeshData& mesh = repeated;
#else
    const MeshData& mesh = one;
#endif
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    s.vbo = MakeBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    s.ibo = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    s.indexCount = static_cast<GLsizei>(one.indices.size());  // one copy's
#ifdef __EMSCRIPTEN__
    s.copyNumbers = MakeBuffer(GL_ARRAY_BUFFER, numbers);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
#else
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint a = 2; a <= 5; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
#endif
  }

  // Rain: each drop a line from its head to its tail, both ends at the same seed.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<glm::vec4> seeds;
  for (int i = 0; i < kRainDrops; ++i) {
    const glm::vec3 seed{unit(random), unit(random), unit(random)};
    seeds.emplace_back(seed, 0.0f);
    seeds.emplace_back(seed, 1.0f);
  }
  glGenVertexArrays(1, &rainVao);
  glBindVertexArray(rainVao);
  rainBuffer = MakeBuffer(GL_ARRAY_BUFFER, seeds);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), nullptr);
  rainVertices = static_cast<GLsizei>(seeds.size());

  glGenVertexArrays(1, &emptyVao);
  glBindVertexArray(0);
#ifdef __EMSCRIPTEN__
  glGenBuffers(1, &copyBuffer);
  GLint align = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
  copyAlign = std::max<size_t>(1, (static_cast<size_t>(std::max(align, 1)) + sizeof(Instance) - 1) / sizeof(Instance));
  for (ShaderProgram* p : {&meshProgram, &glowProgram})
    glUniformBlockBinding(p->Id(), glGetUniformBlockIndex(p->Id(), "Copies"), 0);
#endif
  LoadModels(models);
  if (glGetError() != GL_NO_ERROR) return false;
  shadowsOn = InitShadows();
  if (prewarm) Prewarm();
  return glGetError() == GL_NO_ERROR;
}

void Renderer::Prewarm() {
  // A tiny world with one of everything, drawn once into a corner before the
  // first real frame: drivers (software ones above all) build each pipeline
  // the first time it draws, and that should happen now, not when a beacon
  // first comes into view.
  engine::Engine scratch;
  auto& eye = scratch.CreateObject("camera");
  eye.AddComponent<engine::Camera>();
  auto& ground = scratch.CreateObject("ground");
  auto& terrain = ground.AddComponent<engine::Terrain>();
  terrain.resolution = 3;
  terrain.size = 40.0f;
  terrain.heights.assign(9, 0.0f);
  terrain.road = std::make_shared<const engine::Road>(engine::Road::Along({{0.0f, 0.0f}, {0.0f, 20.0f}}, 9.0f));
  // And a ground ahead, beyond the shadow map's reach, for the program that draws such ground.
  auto& farGround = scratch.CreateObject("far ground");
  farGround.SetLocalPosition({0.0f, -1.0f, 150.0f});
  auto& farTerrain = farGround.AddComponent<engine::Terrain>();
  farTerrain.resolution = 3;
  farTerrain.size = 40.0f;
  farTerrain.heights.assign(9, 0.0f);
  for (const auto shape : {engine::MeshRenderer::Shape::Box, engine::MeshRenderer::Shape::Cylinder,
                           engine::MeshRenderer::Shape::Sphere})
    for (bool glow : {false, true}) {
      auto& thing = scratch.CreateObject("thing");
      thing.SetLocalPosition({0.0f, 1.0f, 10.0f});
      auto& mesh = thing.AddComponent<engine::MeshRenderer>();
      mesh.shape = shape;
      mesh.glow = glow;
    }
  if (!models.empty()) {
    auto& thing = scratch.CreateObject("model");
    thing.SetLocalPosition({0.0f, 1.0f, 10.0f});
    thing.AddComponent<engine::ModelRenderer>().model = models.begin()->first;
  }
  auto& body = scratch.CreateObject("body");
  body.SetLocalPosition({0.0f, 0.5f, 8.0f});
  body.AddComponent<engine::RigidBody>();
  body.AddComponent<engine::BoxCollider>();
  scratch.CreateObject("rain").AddComponent<engine::ParticleSystem>().Play();
  // After frames of a scene, the tiny world is a scene of its own to Render: what those frames
  // made is kept aside and put back. Its shadow map is left alone (the frames drawn so far made
  // those pipelines, and the next frame may draw on the map as it is); the patches drawn in its
  // stead get their pipeline too.
  const bool afterFrames = sceneLoads != -1;
  auto keptTerrains = std::move(terrains);
  terrains.clear();
  const int keptLoads = sceneLoads;
  const engine::Terrain* const keptActive = activeTerrain;
  const float keptWetness = wetness;
  const double keptRainClock = rainClock;
  const RenderStats keptStats = stats;
  const bool keptShadows = shadowsOn;
  if (afterFrames) shadowsOn = false;
  prewarming = true;
  Render(scratch, {64, 64}, kFixedWarmStep);
  prewarming = false;
  glFinish();
  shadowsOn = keptShadows;
  terrains = std::move(keptTerrains);
  activeTerrain = keptActive;
  if (afterFrames) {
    sceneLoads = keptLoads;
    wetness = keptWetness;
    rainClock = keptRainClock;
    stats = keptStats;
  }
}

void Renderer::Gather(engine::GameObject& object, Gathered& out) {
  if (!object.ActiveSelf()) return;
  if (!out.inGroup)
    if (const auto* group = WorldPart<engine::RenderGroup>(object); group && group->enabled()) {
      out.groups.emplace_back(&object, group);
      return;
    }
  bool posed = false;
  engine::Pose pose;
  const bool wasInModel = out.inModel;
  if (const auto* model = WorldPart<engine::ModelRenderer>(object); model && model->enabled() && AddModel(object, *model, out))
    out.inModel = true;
  for (const auto& component : object.Components()) {
    engine::Component* c = component.get();
    if (!c->enabled() || !(c->DrawKinds() & engine::Component::kWorldPart)) continue;
    if (auto* mesh = dynamic_cast<engine::MeshRenderer*>(c)) {
      if (out.inModel) continue;
      if (!posed) {
        pose = object.WorldPose();
        posed = true;
      }
      const glm::vec3 scale = object.localScale * mesh->size;
      const Instance instance{glm::vec4(pose.Apply(object.localScale * mesh->center), 0.0f),
                              QuatVec(pose.rotation), glm::vec4(scale, 0.0f), mesh->color};
      const auto shape = static_cast<size_t>(mesh->shape);
      (mesh->glow ? out.glow : out.opaque)[shape].push_back(instance);
    } else if (auto* terrain = dynamic_cast<engine::Terrain*>(c)) {
      out.terrains.push_back(terrain);
    } else if (auto* camera = dynamic_cast<engine::Camera*>(c)) {
      if (!out.camera) out.camera = camera;
    } else if (auto* particles = dynamic_cast<engine::ParticleSystem*>(c)) {
      if (particles->look == engine::ParticleSystem::Look::Rain && particles->IsPlaying()) out.rain = particles;
    } else if (dynamic_cast<engine::RigidBody*>(c)) {
      out.bodies.push_back(&object);
      if (!object.GetComponentInChildren<engine::MeshRenderer>()) AddBodyFallback(object, out);
    }
  }
  for (engine::GameObject* child : object.Children())
    if (child->DrawsBelow()) Gather(*child, out);
  out.inModel = wasInModel;
}

void Renderer::LoadModels(const engine::ModelLibrary* read) {
  engine::ModelLibrary own;
  if (!read) {
    own.LoadFolder((engine::ContentRoot() / "models").string());
    read = &own;
  }
  if (read->All().empty()) return;
  glGenBuffers(1, &modelInstanceBuffer);
  for (const auto& [name, data] : read->All()) {
    GpuModel& gpu = models[name];
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    gpu.vbo = MakeBuffer(GL_ARRAY_BUFFER, data.vertices);
    using V = engine::ModelVertex;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, material)));
    gpu.ibo = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, data.indices);
    glBindBuffer(GL_ARRAY_BUFFER, modelInstanceBuffer);
    for (GLuint a = 4; a <= 11; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    gpu.parts = data.parts;
    gpu.boundsMin = data.boundsMin;
    gpu.boundsMax = data.boundsMax;
    gpu.queued.resize(gpu.parts.size());
    gpu.queuedRest.resize(gpu.parts.size());
  }
  glBindVertexArray(0);
}

bool Renderer::AddModel(engine::GameObject& object, const engine::ModelRenderer& renderer, Gathered& out) {
  const auto found = models.find(renderer.model);
  if (found == models.end()) {
    if (std::find(missingModels.begin(), missingModels.end(), renderer.model) == missingModels.end()) {
      missingModels.push_back(renderer.model);
      engine::LogError("model", renderer.model, "was not read; the built-in shape is drawn instead");
    }
    return false;
  }
  const engine::Pose pose = object.WorldPose();
  const glm::vec3 scale = object.localScale * renderer.size;
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), pose.Apply(object.localScale * renderer.center)) *
                          glm::mat4_cast(pose.rotation) * glm::scale(glm::mat4(1.0f), scale);
  const auto* animation = object.GetComponent<engine::Animation>();
  out.models.push_back({&found->second, world, renderer.tint, animation && animation->IsPlaying() ? animation : nullptr});
  return true;
}

void Renderer::QueueModels(Gathered& out, const glm::vec3& eye) {
  modelCasters = 0;
  const float deepFog = env.fog.x + (env.fog.y - env.fog.x) * kDeepFog;
  const float clock = static_cast<float>(std::fmod(rainClock, 3600.0));
  for (const Gathered::Model& m : out.models) {
    GpuModel& gpu = *m.model;
    const glm::vec3 centre = glm::vec3(m.world * glm::vec4((gpu.boundsMin + gpu.boundsMax) * 0.5f, 1.0f));
    const float stretch = std::max({glm::length(glm::vec3(m.world[0])), glm::length(glm::vec3(m.world[1])),
                                    glm::length(glm::vec3(m.world[2]))});
    const float radius = 0.5f * glm::distance(gpu.boundsMin, gpu.boundsMax) * stretch;
    const float distance = glm::distance(centre, eye);
    if (!SphereVisible(frustum, centre, radius) ||
        (radius < kSmall && (distance - radius > deepFog || radius < distance * kTiny))) {
      ++stats.culled;
      continue;
    }
    glm::mat4 world = m.world;
    // The look of the two clips animals play: grazing nods the head and swings the tail; a
    // fallen one lies on its side. Each animal keeps its own beat, from where it stands.
    float nod = 0.0f, swish = 0.0f;
    if (m.animation) {
      const float phase = glm::dot(glm::vec3(m.world[3]), glm::vec3(0.37f, 0.0f, 0.61f));
      if (m.animation->clip == "graze") {
        nod = 0.45f + 0.2f * std::sin(clock * 1.4f + phase);
        swish = 0.5f * std::sin(clock * 2.6f + phase * 1.7f);
      } else if (m.animation->clip == "fall") {
        world = world * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.35f, 0.0f)) *
                glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
      }
    }
    // Only the copies inside the shadow map's square cast: the far ones the eye sees cost nothing there.
    const bool casts = shadowsOn && CastsShadow(centre, radius);
    if (casts) Sign(modelCasters, glm::value_ptr(world), 16, 0.01f);
    auto& lists = casts ? gpu.queued : gpu.queuedRest;
    for (size_t i = 0; i < gpu.parts.size(); ++i) {
      const engine::ModelPart& part = gpu.parts[i];
      glm::mat4 place = world * part.transform;
      if (nod != 0.0f && part.name == "Head") place = place * glm::rotate(glm::mat4(1.0f), nod, glm::vec3(1.0f, 0.0f, 0.0f));
      if (swish != 0.0f && part.name == "Tail") place = place * glm::rotate(glm::mat4(1.0f), swish, glm::vec3(0.0f, 0.0f, 1.0f));
      const glm::mat3 normal = glm::inverseTranspose(glm::mat3(place));
      lists[i].push_back({place, {glm::vec4(normal[0], 0.0f), glm::vec4(normal[1], 0.0f), glm::vec4(normal[2], 0.0f)}, m.tint});
    }
  }
  // Every copy of every part in one upload, each part's casters first.
  std::vector<ModelInstance> all;
  for (auto& [name, gpu] : models) {
    gpu.firstQueued.resize(gpu.parts.size());
    for (size_t i = 0; i < gpu.parts.size(); ++i) {
      gpu.firstQueued[i] = all.size();
      all.insert(all.end(), gpu.queued[i].begin(), gpu.queued[i].end());
      all.insert(all.end(), gpu.queuedRest[i].begin(), gpu.queuedRest[i].end());
    }
  }
  if (all.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, modelInstanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(ModelInstance)), all.data(), GL_STREAM_DRAW);
}

void Renderer::DrawModelParts(bool castersOnly) {
  for (auto& [name, gpu] : models) {
    bool bound = false;
    for (size_t i = 0; i < gpu.parts.size(); ++i) {
      const size_t count = gpu.queued[i].size() + (castersOnly ? 0 : gpu.queuedRest[i].size());
      if (!count) continue;
      if (!bound) glBindVertexArray(gpu.vao);
      bound = true;
      glBindBuffer(GL_ARRAY_BUFFER, modelInstanceBuffer);
      for (GLuint a = 0; a < 8; ++a)
        glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(ModelInstance),
                              reinterpret_cast<void*>(gpu.firstQueued[i] * sizeof(ModelInstance) + a * sizeof(glm::vec4)));
      const engine::ModelPart& part = gpu.parts[i];
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(part.firstIndex) * sizeof(uint32_t)),
                              static_cast<GLsizei>(count));
      ++stats.drawCalls;
      stats.instances += static_cast<int>(count);
      stats.triangles += static_cast<long>(count) * part.indexCount / 3;
    }
  }
}

void Renderer::ClearModelQueues() {
  for (auto& [name, gpu] : models)
    for (auto* lists : {&gpu.queued, &gpu.queuedRest})
      for (auto& list : *lists) list.clear();
}

bool Renderer::InitShadows() {
  if (!shadowMeshProgram.Build("shadow mesh", shaders::kShadowMeshVertex, shaders::kShadowFragment, programs) ||
      !shadowModelProgram.Build("shadow model", shaders::kShadowModelVertex, shaders::kShadowFragment, programs))
    return false;
#ifdef __EMSCRIPTEN__
  glUniformBlockBinding(shadowMeshProgram.Id(), glGetUniformBlockIndex(shadowMeshProgram.Id(), "Copies"), 0);
#endif
  glGenTextures(1, &shadowTexture);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // One compare a pixel, not four: software GL pays for every texel the ground reads.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
#ifndef __EMSCRIPTEN__
  glReadBuffer(GL_NONE);  // desktop GL wants it for a depth-only target; WebGL 2 needs only the draw buffers
#endif
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!complete || glGetError() != GL_NO_ERROR) {
    engine::LogError("gl", "shadow map", "cannot be made; shadows stay the soft patches under bodies");
    return false;
  }
  terrainProgram.Use();
  glUniform1i(terrainProgram.Uniform("uShadowMap"), kShadowUnit);
  return true;
}

void Renderer::PlaceShadowMap(const engine::Camera& camera, const glm::vec3& eye) {
  // Centred on the ground ahead of the eye, stepped by whole texels (the world's origin stays on a
  // texel's corner) so the edges of shadows do not crawl.
  const glm::mat4 view = camera.ViewMatrix();
  glm::vec3 forward = -glm::vec3(view[0][2], view[1][2], view[2][2]);
  forward.y = 0.0f;
  forward = glm::length(forward) > 1e-3f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, 1.0f);
  glm::vec3 centre = eye + forward * (kShadowReach * 0.6f);
  if (activeTerrain) {
    const glm::vec3 origin = activeTerrain->gameObject().Position();
    centre.y = origin.y + activeTerrain->HeightAt(centre.x - origin.x, centre.z - origin.z);
  }
  const glm::vec3 up = std::abs(env.sunDir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::mat4 lightView = glm::lookAt(centre - env.sunDir * 150.0f, centre, up);
  glm::mat4 lightProjection = glm::ortho(-kShadowReach, kShadowReach, -kShadowReach, kShadowReach, 1.0f, 320.0f);
  glm::vec4 origin = lightProjection * lightView * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const float half = kShadowMapSize * 0.5f;
  const glm::vec2 snapped = glm::round(glm::vec2(origin) * half) / half;
  lightProjection[3][0] += snapped.x - origin.x;
  lightProjection[3][1] += snapped.y - origin.y;
  shadowViewProjection = lightProjection * lightView;
}

bool Renderer::CastsShadow(const glm::vec3& centre, float radius) const {
  // The map is a square in the sun's view: test there, with the thing's reach in the map's units.
  const glm::vec4 at = shadowViewProjection * glm::vec4(centre, 1.0f);
  const float reach = 1.0f + radius / kShadowReach;
  return std::abs(at.x) <= reach && std::abs(at.y) <= reach;
}

bool Renderer::DrawShadowMap(Gathered& scene, const glm::vec3& eye, bool force) {
  // Only what stands inside the map casts into it: the far trees the eye sees cost nothing here.
  std::vector<Instance> casters[3];
  uint64_t signature = 14695981039346656037ull;
  Sign(signature, glm::value_ptr(shadowViewProjection), 16, 1e-4f);
  for (size_t shape = 0; shape < 3; ++shape)
    for (const Instance& i : scene.opaque[shape])
      if (CastsShadow(glm::vec3(i.position), 0.5f * glm::length(glm::vec3(i.scale)))) {
        casters[shape].push_back(i);
        Sign(signature, glm::value_ptr(i.position), 12, 0.01f);  // place, turn and size
      }
  signature ^= modelCasters;
  signature *= 1099511628211ull;
  // Nothing in it has moved: the map drawn before still holds (a waiting truck costs no map at all).
  if (!force && signature == shadowSignature && shadowAge < kShadowRefresh) {
    ++shadowAge;
    return false;
  }
  shadowSignature = signature;
  shadowAge = 0;
  const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  shadowMatrix = toTexture * shadowViewProjection;

  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);  // thin parts (canopies, boards) cast from either face
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  shadowMeshProgram.Use();
  DrawInstances(casters, false, shadowViewProjection, eye, &shadowMeshProgram);
  shadowModelProgram.Use();
  glUniformMatrix4fv(shadowModelProgram.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(shadowViewProjection));
  DrawModelParts(true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return true;
}

void Renderer::AddBodyFallback(engine::GameObject& body, Gathered& out) {
  std::vector<engine::BoxCollider*> boxes;
  body.GetComponentsInChildren(boxes);
  for (engine::BoxCollider* box : boxes) {
    if (box->isTrigger || !box->IsActiveAndEnabled()) continue;
    const engine::Pose pose = box->gameObject().WorldPose();
    out.opaque[0].push_back({glm::vec4(pose.Apply(box->center), 0.0f), QuatVec(pose.rotation),
                             glm::vec4(box->size, 0.0f), kBodyFallbackColor});
  }
}

void Renderer::AddShadows(Gathered& out) {
  for (engine::GameObject* body : out.bodies) {
    // The footprint of the body's solid boxes, in its own axes.
    const engine::Pose pose = body->WorldPose();
    const engine::Pose toBody = pose.Inverse();
    std::vector<engine::BoxCollider*> boxes;
    body->GetComponentsInChildren(boxes);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (engine::BoxCollider* box : boxes) {
      if (box->isTrigger || !box->IsActiveAndEnabled()) continue;
      const engine::Pose local = toBody * box->gameObject().WorldPose();
      for (float sx : {-0.5f, 0.5f})
        for (float sz : {-0.5f, 0.5f}) {
          const glm::vec3 corner = local.Apply(box->center + box->size * glm::vec3(sx, 0.0f, sz));
          lo = glm::min(lo, glm::vec2(corner.x, corner.z));
          hi = glm::max(hi, glm::vec2(corner.x, corner.z));
        }
    }
    if (lo.x > hi.x) continue;
    const glm::vec2 mid = (lo + hi) * 0.5f, size = hi - lo;
    glm::vec3 at = pose.Apply(glm::vec3(mid.x, 0.0f, mid.y));
    float ground = 0.0f;
    if (activeTerrain) {
      const glm::vec3 origin = activeTerrain->gameObject().Position();
      ground = origin.y + activeTerrain->HeightAt(at.x - origin.x, at.z - origin.z);
    }
    const float lift = at.y - ground;
    if (lift > 6.0f || lift < -1.0f) continue;  // airborne, or sunk through: no shadow
    const glm::vec3 forward = pose.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::quat yaw = glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0.0f, 1.0f, 0.0f));
    at.y = ground + 0.1f;
    const float fade = 1.0f - std::clamp(lift / 6.0f, 0.0f, 1.0f);
    // Two layers, the wider one paler, for a soft edge.
    for (float grow : {1.12f, 0.95f}) {
      const float shade = 1.0f - 0.3f * fade;
      out.shadows[2].push_back({glm::vec4(at, 0.0f), QuatVec(yaw), glm::vec4(size.x * grow, 0.12f, size.y * grow, 0.0f),
                                glm::vec4(shade, shade, shade, 1.0f)});
    }
  }
}

Renderer::GroundMeshes Renderer::MakeGroundMeshes(const engine::Terrain& terrain) {
  GroundMeshes made;
  made.terrain = &terrain;
  made.heights = terrain.heights;
  made.resolution = terrain.resolution;
  made.size = terrain.size;
  made.roadOrigin = terrain.roadOrigin;
  made.colors[0] = terrain.grassColor;
  made.colors[1] = terrain.rockColor;
  made.colors[2] = terrain.roadColor;
  made.road = terrain.road.get();
  made.ground = BuildTerrainMesh(terrain);
  return made;
}

bool Renderer::GroundMeshes::MadeOf(const engine::Terrain& t) const {
  return heights == t.heights && resolution == t.resolution && size == t.size && roadOrigin == t.roadOrigin &&
         colors[0] == t.grassColor && colors[1] == t.rockColor && colors[2] == t.roadColor && road == t.road.get();
}

Renderer::GpuTerrain& Renderer::TerrainFor(const engine::Terrain& terrain) {
  auto& slot = terrains[&terrain];
  if (slot) return *slot;
  slot = std::make_unique<GpuTerrain>();
  GpuTerrain& gpu = *slot;
  const auto upload = [](const TerrainMesh& mesh, GLuint& vao, GLuint& vbo, GLuint& ibo) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    vbo = MakeBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, color)));
    ibo = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBindVertexArray(0);
  };
  const bool offered = offeredGround.terrain == &terrain && offeredGround.MadeOf(terrain);
  GroundMeshes made;
  if (offered) {
    made = std::move(offeredGround);
  } else {
    made.ground = BuildTerrainMesh(terrain);
    made.roadMesh = BuildRoadMesh(terrain);
  }
  offeredGround = GroundMeshes{};
  const TerrainMesh& ground = made.ground;
  upload(ground, gpu.vao, gpu.vbo, gpu.ibo);
  gpu.chunks = ground.chunks;
  const TerrainMesh& road = made.roadMesh;
  if (!road.indices.empty()) {
    upload(road, gpu.roadVao, gpu.roadVbo, gpu.roadIbo);
    gpu.roadChunks = road.chunks;
  }
  return gpu;
}

void Renderer::SetShading(ShaderProgram& p, const glm::vec3& eye) {
  SetVec3(p, "uSunDir", env.sunDir);
  SetVec3(p, "uSunColor", env.sunColor);
  SetVec3(p, "uSkyAmbient", env.skyAmbient);
  SetVec3(p, "uGroundAmbient", env.groundAmbient);
  SetVec3(p, "uFogColor", env.horizon);
  glUniform2f(p.Uniform("uFog"), env.fog.x, env.fog.y);
  SetVec3(p, "uEye", eye);
}

void Renderer::DrawTerrain(const engine::Terrain& terrain, const glm::mat4& viewProjection, const glm::vec3& eye,
                           bool splitAtMap) {
  GpuTerrain& gpu = TerrainFor(terrain);
  const glm::vec3 origin = terrain.gameObject().Position();
  // The ground the map does not reach, first: a software GL saves the lookup on those pixels,
  // and the map (drawn just before, on its threads) is done by the time the ground in it is drawn,
  // instead of this thread waiting for it. Ground chunks do not overlap, so the order changes no pixel.
  if (splitAtMap) {
    unshadedTerrainProgram.Use();
    glUniformMatrix4fv(unshadedTerrainProgram.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    SetVec3(unshadedTerrainProgram, "uOrigin", origin);
    DrawChunks(gpu.vao, gpu.chunks, origin, &eye, MapReach::Beyond);
  }
  terrainProgram.Use();
  glUniformMatrix4fv(terrainProgram.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  SetVec3(terrainProgram, "uOrigin", origin);
  DrawChunks(gpu.vao, gpu.chunks, origin, &eye, splitAtMap ? MapReach::In : MapReach::Any);
  if (!gpu.roadChunks.empty()) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    DrawChunks(gpu.roadVao, gpu.roadChunks, origin, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

bool Renderer::BeyondShadowMap(const glm::vec3& lo, const glm::vec3& hi) const {
  // With no map its strength is 0, and every pixel comes out as beyond it.
  if (!shadowsOn) return true;
  // The box's corners in the map's texture square (0..1 each way); a texel's margin for rounding.
  constexpr float kMargin = 1.0f / kShadowMapSize;
  glm::vec2 least(1e30f), most(-1e30f);
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const glm::vec2 at = glm::vec2(shadowMatrix * glm::vec4(p, 1.0f));
    least = glm::min(least, at);
    most = glm::max(most, at);
  }
  return most.x < -kMargin || most.y < -kMargin || least.x > 1.0f + kMargin || least.y > 1.0f + kMargin;
}

void Renderer::DrawChunks(GLuint vao, const std::vector<TerrainChunk>& chunks, const glm::vec3& origin,
                          const glm::vec3* groundEye, MapReach reach) {
  const bool ground = groundEye != nullptr;
  glBindVertexArray(vao);
  // Neighbouring visible chunks lie next to each other in the index buffer: one draw for each run.
  uint32_t runStart = 0, runCount = 0;
  const auto flush = [&] {
    if (!runCount) return;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(runCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(runStart) * sizeof(uint32_t)));
    ++stats.drawCalls;
    stats.triangles += runCount / 3;
    runCount = 0;
  };
  for (const TerrainChunk& chunk : chunks) {
    if (!BoxVisible(frustum, origin + chunk.boundsMin, origin + chunk.boundsMax) ||
        (reach != MapReach::Any &&
         BeyondShadowMap(origin + chunk.boundsMin, origin + chunk.boundsMax) != (reach == MapReach::Beyond))) {
      flush();
      continue;
    }
    if (ground) ++stats.terrainChunks;
    // Ground chunks wholly past kCoarseGround are drawn from their coarse triangles, where they have them.
    const bool coarse = ground && chunk.coarseIndexCount &&
                        glm::distance(glm::clamp(*groundEye, origin + chunk.boundsMin, origin + chunk.boundsMax), *groundEye) >
                            kCoarseGround;
    const uint32_t first = coarse ? chunk.coarseFirstIndex : chunk.firstIndex;
    if (runCount && runStart + runCount != first) flush();
    if (!runCount) runStart = first;
    runCount += coarse ? chunk.coarseIndexCount : chunk.indexCount;
  }
  flush();
}

void Renderer::DrawBatch(const ShapeMesh& mesh, size_t first, size_t count) {
  if (!count) return;
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint a = 0; a < 4; ++a)
    glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(first * sizeof(Instance) + a * sizeof(glm::vec4)));
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
  ++stats.drawCalls;
  stats.instances += static_cast<int>(count);
  stats.triangles += static_cast<long>(count) * mesh.indexCount / 3;
}

void Renderer::DrawInstances(std::vector<Instance> (&lists)[3], bool glow, const glm::mat4& viewProjection,
                             const glm::vec3& eye, ShaderProgram* depthOnly) {
  ShaderProgram& program = depthOnly ? *depthOnly : glow ? glowProgram : meshProgram;
  glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  for (size_t shape = 0; shape < 3; ++shape) {
    std::vector<Instance>& list = lists[shape];
    if (list.empty()) continue;
    if (glow && !depthOnly) {
      // Columns (cylinders stand on end) fade out upwards; other glowing shapes glow evenly.
      const bool column = shape == static_cast<size_t>(engine::MeshRenderer::Shape::Cylinder);
      SetVec3(program, "uAxis", column ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
      glUniform1f(program.Uniform("uFade"), column ? 1.0f : 0.0f);
    }
    // Near ones first, then the far ones drawn with the coarser mesh. The shadow map draws every
    // round caster coarse: at its texels (14 cm) a crown's outline looks the same, at a third of the triangles.
    const auto far = depthOnly ? list.begin() : std::partition(list.begin(), list.end(), [&](const Instance& i) {
      return glow || glm::distance(glm::vec3(i.position), eye) - 0.5f * glm::length(glm::vec3(i.scale)) < kFarDetail;
    });
    const auto nearCount = static_cast<size_t>(far - list.begin());
    const std::vector<Instance>* upload = &list;
    if (glow && !depthOnly && shape == static_cast<size_t>(engine::MeshRenderer::Shape::Cylinder)) {
      // A beacon fades out as the eye comes within its radius, so a camera
      // inside one does not see the whole view tinted by it.
      faded = list;
      for (Instance& i : faded) {
        const float radius = 0.5f * std::max(i.scale.y, i.scale.z);
        const float across = glm::distance(glm::vec2(i.position.x, i.position.z), glm::vec2(eye.x, eye.z));
        i.color.a *= glm::smoothstep(radius, radius + kBeaconFade, across);
      }
      upload = &faded;
    }
#ifdef __EMSCRIPTEN__
    DrawShapeCopies(shape, *upload, nearCount);
#else
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload->size() * sizeof(Instance)), upload->data(),
                 GL_STREAM_DRAW);
    DrawBatch(shapes[shape][0], 0, nearCount);
    DrawBatch(shapes[shape][1], nearCount, list.size() - nearCount);
#endif
  }
}

#ifdef __EMSCRIPTEN__
void Renderer::DrawShapeCopies(size_t shape, const std::vector<Instance>& list, size_t nearCount) {
  // Every draw's copies in one upload, each draw's run starting where a block may be bound and
  // followed by a whole block's room (WebGL checks that the bound range holds the block).
  static_assert(sizeof(Instance) == 4 * sizeof(glm::vec4), "a copy is four vec4 of the block");
  copyRuns.clear();
  copyUpload.clear();
  const auto add = [&](const ShapeMesh& mesh, size_t first, size_t count) {
    for (size_t done = 0; done < count; done += mesh.copiesPerDraw) {
      const size_t n = std::min(mesh.copiesPerDraw, count - done);
      const size_t at = (copyUpload.size() + copyAlign - 1) / copyAlign * copyAlign;
      copyUpload.resize(at);
      copyUpload.insert(copyUpload.end(), list.begin() + static_cast<std::ptrdiff_t>(first + done),
                        list.begin() + static_cast<std::ptrdiff_t>(first + done + n));
      copyRuns.push_back({&mesh, at, n});
    }
  };
  add(shapes[shape][0], 0, nearCount);
  add(shapes[shape][1], nearCount, list.size() - nearCount);
  if (copyRuns.empty()) return;
  constexpr size_t kBlock = shaders::kShapeCopies;
  copyUpload.resize(std::max(copyUpload.size(), copyRuns.back().at + kBlock));
  glBindBuffer(GL_UNIFORM_BUFFER, copyBuffer);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(copyUpload.size() * sizeof(Instance)), copyUpload.data(),
               GL_STREAM_DRAW);
  for (const CopyRun& run : copyRuns) {
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, copyBuffer, static_cast<GLintptr>(run.at * sizeof(Instance)),
                      static_cast<GLsizeiptr>(kBlock * sizeof(Instance)));
    glBindVertexArray(run.mesh->vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count) * run.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr);
    ++stats.drawCalls;
    stats.instances += static_cast<int>(run.count);
    stats.triangles += static_cast<long>(run.count) * run.mesh->indexCount / 3;
  }
}
#endif

void Renderer::DrawRain(const engine::ParticleSystem& rain, const glm::mat4& viewProjection, const glm::vec3& eye) {
  rainProgram.Use();
  glUniformMatrix4fv(rainProgram.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  SetVec3(rainProgram, "uEye", eye);
  SetVec3(rainProgram, "uArea", glm::max(rain.area, glm::vec3(4.0f, 8.0f, 4.0f)));
  SetVec3(rainProgram, "uFall", glm::vec3(1.4f, -21.0f, 0.7f));
  glUniform1f(rainProgram.Uniform("uTime"), static_cast<float>(std::fmod(rainClock, 1000.0)));
  glUniform1f(rainProgram.Uniform("uStreak"), 0.035f);
  glUniform4f(rainProgram.Uniform("uColor"), 0.78f, 0.82f, 0.9f, 0.55f);
  glBindVertexArray(rainVao);
  glDrawArrays(GL_LINES, 0, rainVertices);
  ++stats.drawCalls;
}

void Renderer::Render(engine::Engine& engine, glm::ivec2 viewport, float realDelta) {
  stats = {};
  bool newScene = false;
  if (engine.scenes.LoadCount() != sceneLoads) {
    // A new scene: the old scene's terrains are gone, and its weather is there from the start.
    terrains.clear();
    sceneLoads = engine.scenes.LoadCount();
    newScene = true;
  }
  Gathered scene;
  for (engine::GameObject* root : engine.DrawnRoots()) Gather(*root, scene);
  activeTerrain = scene.terrains.empty() ? nullptr : scene.terrains.front();
  if (!shadowsOn) AddShadows(scene);

  passes.Begin();
  // With a camera the sky covers every pixel nothing else does: only depth needs clearing, and
  // that after the shadow map (below).
  const bool skyFills = scene.camera && viewport.x > 0 && viewport.y > 0;
  if (!skyFills) {
    glViewport(0, 0, viewport.x, viewport.y);
    glDepthMask(GL_TRUE);
    glClearColor(0.05f, 0.05f, 0.07f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    passes.Done("clear");
    return;
  }

  const engine::Camera& camera = *scene.camera;
  rainClock += engine.time.deltaTime;
  const float wetTarget = scene.rain ? 1.0f : 0.0f;
  wetness = newScene ? wetTarget : wetness + (wetTarget - wetness) * std::min(1.0f, realDelta * 0.8f);
  const float wet = wetness;
  env.zenith = glm::mix(glm::vec3(camera.skyColor), glm::vec3(0.46f, 0.5f, 0.56f), wet);
  env.horizon = glm::mix(glm::vec3(camera.fogColor), glm::vec3(0.63f, 0.66f, 0.7f), wet);
  env.sunDir = glm::normalize(camera.sunDirection);
  env.sunColor = glm::vec3(camera.sunColor) * (0.85f - 0.45f * wet);
  env.skyAmbient = glm::mix(env.horizon * 0.68f, env.horizon * 0.8f, wet);
  // Light bounced off the ground takes on the sun's colour: warm in the canyon, cold on snow.
  env.groundAmbient = glm::mix(glm::vec3(0.42f, 0.39f, 0.33f), env.sunColor * 0.45f, 0.4f) * (1.0f - 0.15f * wet);
  const float viewDistance = camera.ViewDistance() * (1.0f - 0.35f * wet);
  env.fog = glm::vec2(camera.fogStart * (1.0f - 0.5f * wet), std::max(viewDistance, camera.fogStart + 1.0f));

  const glm::vec3 eye = camera.gameObject().Position();
  const float aspect = static_cast<float>(viewport.x) / static_cast<float>(viewport.y);
  const glm::mat4 viewProjection = camera.ProjectionMatrix(aspect, viewDistance) * camera.ViewMatrix();
  frustum = FrustumPlanes(viewProjection);
  scene.inGroup = true;
  for (const auto& [object, group] : scene.groups) {
    const glm::vec3 centre = object->WorldPose().Apply(group->center);
    if (SphereVisible(frustum, centre, group->radius)) Gather(*object, scene);
    else ++stats.culled;
  }

  // Cull instances outside the view (and beyond the fog) before they are uploaded, and small solid ones deep in the fog.
  const float deepFog = env.fog.x + (env.fog.y - env.fog.x) * kDeepFog;
  for (auto* lists : {&scene.opaque, &scene.glow, &scene.shadows})
    for (std::vector<Instance>& list : *lists) {
      const bool solid = lists == &scene.opaque;
      std::erase_if(list, [&](const Instance& i) {
        const float radius = 0.5f * glm::length(glm::vec3(i.scale));
        bool out = !SphereVisible(frustum, glm::vec3(i.position), radius);
        if (!out && solid && radius < kSmall) {
          const float distance = glm::distance(glm::vec3(i.position), eye);
          out = distance - radius > deepFog || radius < distance * kTiny;
        }
        stats.culled += out;
        return out;
      });
    }

  if (shadowsOn) PlaceShadowMap(camera, eye);
  QueueModels(scene, eye);
  // The map is drawn at most every other frame (and at once in a new scene): software GL halves its
  // cost, and a shadow a frame behind its truck does not show at driving speeds.
  if (shadowsOn && (newScene || ++shadowFrame % 2 == 0)) {
    if (DrawShadowMap(scene, eye, newScene)) {
      stats.shadowMap = true;
      passes.Done("shadow map");
    }
  } else if (shadowsOn) {
    ++shadowAge;
  }
  // The window's depth is cleared here, after the map, not before it: a software GL (llvmpipe)
  // then clears each tile of the window as the ground is drawn into it, in the one go over its
  // tiles, instead of a go of its own for the clear before it turns to the map.
  glViewport(0, 0, viewport.x, viewport.y);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  passes.Done("clear");

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);

  unshadedTerrainProgram.Use();
  SetShading(unshadedTerrainProgram, eye);
  terrainProgram.Use();
  SetShading(terrainProgram, eye);
  glUniformMatrix4fv(terrainProgram.Uniform("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix));
  glUniform1f(terrainProgram.Uniform("uShadowStrength"), shadowsOn ? 0.62f * (1.0f - 0.6f * wet) : 0.0f);
  // A scene's first frame draws all of its ground with the one program, as before: the other is one
  // pipeline fewer to build in that frame, and Prewarm (right after it) builds it.
  const bool splitAtMap = !newScene || prewarming;
  for (const engine::Terrain* t : scene.terrains) DrawTerrain(*t, viewProjection, eye, splitAtMap);
  // Handed on at once: a software GL (llvmpipe) fills the pixels of what it has been given on its
  // own threads while this one goes on setting up the next triangles, instead of all of it waiting
  // for the swap. Nothing drawn changes; a hardware GL loses nothing by it.
  glFlush();
  passes.Done("terrain");

  meshProgram.Use();
  SetShading(meshProgram, eye);
  DrawInstances(scene.opaque, false, viewProjection, eye);
  if (!models.empty()) {
    modelProgram.Use();
    SetShading(modelProgram, eye);
    glUniformMatrix4fv(modelProgram.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    DrawModelParts();
  }
  ClearModelQueues();
  glFlush();  // the same, for the solid shapes and models
  passes.Done("meshes");

  // Shadows darken what lies under the bodies: a multiply over the ground, top faces only.
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2.0f, -4.0f);
  glowProgram.Use();
  SetVec3(glowProgram, "uEye", eye);
  glUniform2f(glowProgram.Uniform("uFog"), env.fog.x, env.fog.y);
  DrawInstances(scene.shadows, true, viewProjection, eye);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  passes.Done("shadows");

  // Sky last among the solids: it only fills what nothing else covered.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  skyProgram.Use();
  glUniformMatrix4fv(skyProgram.Uniform("uInverseViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(glm::inverse(viewProjection)));
  SetVec3(skyProgram, "uEye", eye);
  SetVec3(skyProgram, "uHorizon", env.horizon);
  SetVec3(skyProgram, "uZenith", env.zenith);
  SetVec3(skyProgram, "uSunDir", env.sunDir);
  SetVec3(skyProgram, "uSunColor", env.sunColor);
  // Hills a shade of the haze: greener under a blue sky, greyer in rain.
  SetVec3(skyProgram, "uHillTint", glm::mix(glm::vec3(0.72f, 0.8f, 0.74f), glm::vec3(0.85f), wet));
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  passes.Done("sky");

  glDepthFunc(GL_LESS);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glowProgram.Use();
  DrawInstances(scene.glow, true, viewProjection, eye);
  passes.Done("glow");

  if (scene.rain) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawRain(*scene.rain, viewProjection, eye);
    passes.Done("rain");
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  offeredGround = GroundMeshes{};  // one frame's offer: kept no longer
}

}  // namespace runtime
