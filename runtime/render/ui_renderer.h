// UiRenderer: draws the engine's UI over the 3D view in the one UI draw
// order (runtime/ui_order.h): rectangles and panels with rounded corners,
// images with their tint and fill amount, buttons (lit when the pointer is
// over them, darker while held, greyed when not interactable), texts with
// colour tags, animator fades ("FadeIn"), and whatever UI components
// describe themselves (engine/ui_drawing.h: the corner map, the ads, a
// coin shower). Everything shares one font
// atlas, so a frame is a handful of draw calls. The canvas takes the
// window's shape (engine::CanvasFor) and scales to it uniformly.
// Depends on OpenGL (libepoxy) and engine/.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ui_drawing.h"
#include "engine/ui_layout.h"
#include "engine/web.h"
#include "runtime/render/font.h"
#include "runtime/render/shaders.h"

namespace engine {
class Animator;
class Engine;
class GameObject;
struct Picture;
struct Sprite;
class Terrain;
class UIButton;
}  // namespace engine

namespace runtime {

class UiRenderer {
 public:
  struct PointerState {
    const engine::UIButton* hovered = nullptr;
    const engine::UIButton* held = nullptr;
  };

  UiRenderer() = default;
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Uploads the font atlas and builds the program; false (with a log line) on failure.
  bool Init(const Font& font);
  // Where Init() takes its program from and keeps it, if anywhere (set before Init()).
  ProgramStore* programs = nullptr;
  // Draws the UI of `engine` over whatever is in the framebuffer. `terrain`
  // is the ground the world view shows, for descriptions that show it.
  void Render(engine::Engine& engine, glm::ivec2 viewport, const PointerState& pointer,
              const engine::Terrain* terrain, float realDelta);
  // The runtime's own "Loading..." screen, for before the first scene is built.
  void RenderLoading(glm::ivec2 viewport);

  int DrawCalls() const { return drawCalls; }

  // The minimap's picture of `terrain`, made ahead of the frame that first
  // shows it: on any thread, as it only reads the terrain. Offered, it is
  // taken by that frame (the same terrain, unchanged, in scene load
  // `loads`) instead of being made then.
  static std::vector<uint8_t> MakeMapImage(const engine::Terrain& terrain);
  void OfferMapImage(const engine::Terrain& terrain, int loads, std::vector<uint8_t> image);

 private:
  struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    uint8_t color[4];
    glm::vec4 shape;  // place from the rectangle's centre, half size
    glm::vec4 style;  // corner radius, mode, softness
  };
  struct Batch {
    GLuint texture;
    GLsizei first, count;
  };
  struct Entry {
    engine::GameObject* object;
    float opacity;
    float pulse;  // size factor of an "Animate" pulse, 1 when still
  };
  void BeginFrame(glm::ivec2 viewport);
  void Collect(engine::GameObject& object, float opacity, float pulse, float realDelta);
  void DrawPicture(const engine::Sprite& sprite, glm::vec2 min, glm::vec2 max, const glm::vec4& tint, float radius);
  GLuint PictureTexture(const std::shared_ptr<const engine::Picture>& picture);
  void DrawEntry(const Entry& entry, const PointerState& pointer, float realDelta);
  // A UI component's own description, in reference pixels.
  void DrawList(const engine::UIDrawList& list);
  void DrawText(const std::string& text, float fontSize, const glm::vec4& color, int align, const glm::vec2& min,
                const glm::vec2& max);
  float FadeOf(const engine::Animator& animator, float realDelta);
  GLuint MapTexture(const engine::Terrain& terrain);

  // Geometry, in window pixels.
  void Rect(glm::vec2 min, glm::vec2 max, const glm::vec4& top, const glm::vec4& bottom, float radius,
            float softness = 0.5f);
  void Rect(glm::vec2 min, glm::vec2 max, const glm::vec4& color, float radius, float softness = 0.5f) {
    Rect(min, max, color, color, radius, softness);
  }
  // The part drawMin..drawMax of the rounded rectangle min..max.
  void RectPart(glm::vec2 min, glm::vec2 max, glm::vec2 drawMin, glm::vec2 drawMax, const glm::vec4& top,
                const glm::vec4& bottom, float radius, float softness);
  // A soft shadow `drop` pixels below the element min..max, whose own alpha is `coverAlpha`.
  void Shadow(glm::vec2 min, glm::vec2 max, float drop, float radius, float softness, float alpha, float coverAlpha);
  void Push(const Vertex (&corners)[4], GLuint texture);
  void Triangle(const glm::vec2 (&points)[3], const glm::vec4& color);
  void Flush();
  // A picture filling `rect` (reference pixels); a grey box without one.
  void Picture(const engine::ScreenRect& rect, const std::shared_ptr<const engine::Picture>& picture);

  ShaderProgram program;
  GLuint vao = 0, vbo = 0, atlas = 0;
  const Font* font = nullptr;
  std::vector<Vertex> vertices;
  std::vector<Batch> batches;
  glm::ivec2 viewport{0};
  glm::vec2 canvas{1280.0f, 720.0f};  // this frame's canvas (engine::CanvasFor)
  glm::vec2 scale{1.0f};   // reference pixels to window pixels, each way (the same both ways)
  float uniformScale = 1.0f;
  int drawCalls = 0;

  // Per-scene state, dropped when a scene loads.
  int sceneLoads = -1;
  std::vector<Entry> entries;
  engine::UIDrawList described;  // reused by every description
  struct Fade {
    float alpha = 0.0f;
    uint64_t lastFrame = 0;
  };
  uint64_t frame = 0;
  std::unordered_map<const engine::Animator*, Fade> fades;
  // Run-time pictures (downloads) uploaded once each, dropped when their picture is gone.
  struct PictureTex {
    std::weak_ptr<const engine::Picture> picture;
    GLuint texture = 0;
  };
  std::unordered_map<const engine::Picture*, PictureTex> pictures;
  double pulseClock = 0.0;
  const engine::Terrain* mapTerrain = nullptr;  // the ground of this frame's world view
  GLuint mapTexture = 0;
  const engine::Terrain* mapBuiltTerrain = nullptr;  // what mapTexture shows
  int mapBuiltLoads = -1;
  struct OfferedMap {
    const engine::Terrain* terrain = nullptr;
    int loads = -1;
    uint64_t made = 0;  // what the terrain was when the picture was made (MapInputs)
    std::vector<uint8_t> image;
  } offeredMap;
};

}  // namespace runtime
