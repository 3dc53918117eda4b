// Renderer: draws the 3D world the engine holds, from the first live
// Camera: the terrain (in culled chunks) with its road, every live
// MeshRenderer (one instanced draw per shape), every ModelRenderer whose
// model was read (one instanced draw per model part; grazing animals nod
// their heads), the sun's shadows of what is near the eye on the ground
// and road (a shadow map; where it cannot be made, a soft patch under
// every rigid body instead), the sky with its sun and distant hills,
// glowing shapes, and rain while the rain particle system plays. A
// solid body that has no MeshRenderer anywhere under it is drawn as its
// box colliders, so nothing in the world is invisible. Meshes, models and
// programs are made, and every pipeline drawn once, in Init() (or in
// Prewarm() after the first frame); a terrain's
// meshes the first frame it is live (its level's start). Depends on
// OpenGL (libepoxy) and engine/.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model_file.h"
#include "runtime/render/meshes.h"
#include "runtime/render/pass_timer.h"
#include "runtime/render/shaders.h"

namespace engine {
class Engine;
class GameObject;
class ModelRenderer;
class Terrain;
class Road;
class Camera;
class ParticleSystem;
}  // namespace engine

namespace runtime {

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;
  int culled = 0;
  int terrainChunks = 0;
  long triangles = 0;
  bool shadowMap = false;  // the sun's shadow map was drawn again
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Programs, unit meshes and buffers; false (with a log line) on a GL failure.
  // The models are those given, already read, or else read here from the content.
  // With `prewarm` false the pipelines are left for Prewarm() (or their first draw).
  bool Init(const engine::ModelLibrary* models = nullptr, bool prewarm = true);
  // Every pipeline drawn once into a corner of the current framebuffer, so
  // that none is built in the middle of play. Init() does it before the
  // first frame; a window that wants its first frame sooner calls this once
  // after it: what the frames drawn so far have made stays as it was (their
  // terrains, the weather's ease, the shadow map).
  void Prewarm();
  // Draws the world into the current framebuffer of `viewport` pixels.
  void Render(engine::Engine& engine, glm::ivec2 viewport, float realDelta);

  // A ground's meshes, made without GL so that they can be made before the
  // drawing is ready, on a thread that may read the terrain. The next frame
  // takes the ones offered instead of making its own while the terrain is
  // still what they were made of.
  struct GroundMeshes {
    const engine::Terrain* terrain = nullptr;
    std::vector<float> heights;  // what they were made of
    int resolution = 0;
    float size = 0.0f;
    glm::vec2 roadOrigin{0.0f};
    glm::vec4 colors[3]{};
    const engine::Road* road = nullptr;
    TerrainMesh ground, roadMesh;
    bool MadeOf(const engine::Terrain& t) const;
  };
  // The ground's mesh; the road's is left for the caller to make (BuildRoadMesh) and put in.
  static GroundMeshes MakeGroundMeshes(const engine::Terrain& terrain);
  void OfferGroundMeshes(GroundMeshes meshes) { offeredGround = std::move(meshes); }

  // The terrain drawn in the last frame (for the minimap), or null.
  const engine::Terrain* ActiveTerrain() const { return activeTerrain; }
  const RenderStats& Stats() const { return stats; }
  // Times each pass when switched on (the frame report).
  PassTimer passes;
  // Where Init() takes its programs from and keeps them, if anywhere (set before Init()).
  ProgramStore* programs = nullptr;

 private:
  struct Instance {
    glm::vec4 position;  // xyz; w unused
    glm::vec4 rotation;  // quaternion x, y, z, w
    glm::vec4 scale;     // xyz full extents; w unused
    glm::vec4 color;
  };
  std::vector<Instance> faded;  // this frame's beacons, faded near the eye
  struct ShapeMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;  // of one copy
#ifdef __EMSCRIPTEN__
    GLuint copyNumbers = 0;  // each vertex's copy number, the mesh being repeated copiesPerDraw times
    size_t copiesPerDraw = 0;
#endif
  };
  struct GpuTerrain;
  struct Gathered;
  // One drawn copy of a model part: its place, the inverse transpose for its normals, its tint.
  struct ModelInstance {
    glm::mat4 world;
    glm::vec4 normal[3];
    glm::vec4 tint;
  };
  struct GpuModel {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<engine::ModelPart> parts;
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    std::vector<std::vector<ModelInstance>> queued;  // this frame's copies, by part, those that cast into the shadow map
    std::vector<std::vector<ModelInstance>> queuedRest;  // ... and those that do not
    std::vector<size_t> firstQueued;                 // where each part's copies start in the upload (casters first)
  };

  void Gather(engine::GameObject& object, Gathered& out);
  void AddBodyFallback(engine::GameObject& body, Gathered& out);
  // Queues the model of `renderer` if it was read and is in view; false where the built-in look stands in.
  bool AddModel(engine::GameObject& object, const engine::ModelRenderer& renderer, Gathered& out);
  void LoadModels(const engine::ModelLibrary* read);
  // Culls the models gathered, queues each part of those in view (shadow casters apart) and uploads the lot.
  void QueueModels(Gathered& out, const glm::vec3& eye);
  // One instanced draw per queued part, with whichever program is in use; only the shadow casters with `castersOnly`.
  void DrawModelParts(bool castersOnly = false);
  void ClearModelQueues();
  bool InitShadows();
  // Where the shadow map lies this frame: centred on the ground ahead of the eye, snapped to whole texels.
  void PlaceShadowMap(const engine::Camera& camera, const glm::vec3& eye);
  // Whether a thing of `radius` metres round `centre` can cast into the map placed this frame.
  bool CastsShadow(const glm::vec3& centre, float radius) const;
  // The sun's view of the casters, into the shadow map: only when the map has moved or what casts
  // into it has (or it has been a while); false when the map drawn before still holds.
  bool DrawShadowMap(Gathered& scene, const glm::vec3& eye, bool force);
  void AddShadows(Gathered& out);
  GpuTerrain& TerrainFor(const engine::Terrain& terrain);
  // With `splitAtMap`, the ground beyond the shadow map first (no lookup), then the ground in it;
  // without, all of it with the lookup; then the road.
  void DrawTerrain(const engine::Terrain& terrain, const glm::mat4& viewProjection, const glm::vec3& eye,
                   bool splitAtMap);
  // Which of a terrain's chunks a draw takes: all of them, or those the shadow map reaches or not.
  enum class MapReach { Any, In, Beyond };
  // Whether no pixel of the box (world metres) reads the shadow map as last drawn: it lies wholly outside its square.
  bool BeyondShadowMap(const glm::vec3& lo, const glm::vec3& hi) const;
  // The chunks of one terrain mesh (ground or road) that the view reaches, in as few draws as they allow.
  // Ground chunks (with the eye, for their detail) or road pieces (no eye).
  void DrawChunks(GLuint vao, const std::vector<TerrainChunk>& chunks, const glm::vec3& origin, const glm::vec3* groundEye,
                  MapReach reach = MapReach::Any);
  // With `depthOnly`, that program draws them (the shadow map) and no colour uniforms are set.
  void DrawInstances(std::vector<Instance> (&lists)[3], bool glow, const glm::mat4& viewProjection, const glm::vec3& eye,
                     ShaderProgram* depthOnly = nullptr);
  void DrawBatch(const ShapeMesh& mesh, size_t first, size_t count);
#ifdef __EMSCRIPTEN__
  // WebGL 2: `list`'s near copies (the first nearCount) with the near mesh of `shape`, the rest with
  // the far one, up to copiesPerDraw a draw, their values in the uniform block (see shaders.h).
  void DrawShapeCopies(size_t shape, const std::vector<Instance>& list, size_t nearCount);
  GLuint copyBuffer = 0;
  size_t copyAlign = 1;  // in copies: where a draw's block may start in the buffer
  // This frame's copies and draws, kept from frame to frame for their room.
  struct CopyRun {
    const ShapeMesh* mesh;
    size_t at, count;  // the draw's first copy in copyUpload, and how many
  };
  std::vector<Instance> copyUpload;
  std::vector<CopyRun> copyRuns;
#endif
  void DrawRain(const engine::ParticleSystem& rain, const glm::mat4& viewProjection, const glm::vec3& eye);
  void SetShading(ShaderProgram& program, const glm::vec3& eye);

  ShaderProgram shadowMeshProgram, shadowModelProgram;
  GLuint shadowFbo = 0, shadowTexture = 0;
  bool shadowsOn = false;
  unsigned shadowFrame = 0;
  unsigned shadowAge = 0;                   // frames since the map was last drawn
  uint64_t shadowSignature = 0;             // of the map's place and its casters when it was drawn
  uint64_t modelCasters = 0;                // this frame's signature of the models that cast
  glm::mat4 shadowViewProjection{1.0f};     // the sun's view placed this frame
  glm::mat4 shadowMatrix{1.0f};             // world to the map as last drawn (what the ground reads)
  ShaderProgram meshProgram, modelProgram, terrainProgram, glowProgram, skyProgram, rainProgram;
  ShaderProgram unshadedTerrainProgram;  // the ground the shadow map does not reach
  // Box, cylinder, sphere (the MeshRenderer::Shape order), each near and far: far
  // away, round shapes are drawn with fewer sides.
  std::array<std::array<ShapeMesh, 2>, 3> shapes;
  GLuint instanceBuffer = 0;
  GLuint emptyVao = 0;
  GLuint rainVao = 0, rainBuffer = 0;
  GLsizei rainVertices = 0;
  std::unordered_map<const engine::Terrain*, std::unique_ptr<GpuTerrain>> terrains;
  GroundMeshes offeredGround;  // taken (or dropped) by the next frame
  std::unordered_map<std::string, GpuModel> models;
  std::vector<std::string> missingModels;  // asked for but not read: logged once each
  GLuint modelInstanceBuffer = 0;
  int sceneLoads = -1;
  bool prewarming = false;  // Prewarm's tiny world is being drawn
  const engine::Terrain* activeTerrain = nullptr;

  // The environment of this frame, eased towards overcast while it rains.
  float wetness = 0.0f;
  double rainClock = 0.0;
  struct Environment {
    glm::vec3 zenith, horizon, sunDir, sunColor, skyAmbient, groundAmbient;
    glm::vec2 fog;
  } env{};
  std::array<glm::vec4, 6> frustum{};
  RenderStats stats;
};

}  // namespace runtime
