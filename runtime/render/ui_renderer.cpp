// UiRenderer: the UI walk and its geometry.
#include "runtime/render/ui_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/sprite.h"
#include "engine/terrain.h"
#include "engine/ui_button.h"
#include "engine/ui_drawing.h"
#include "engine/ui_image.h"
#include "engine/ui_layout.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "runtime/render/meshes.h"
#include "runtime/render/rich_text.h"
#include "runtime/render/ui_order.h"

namespace runtime {
namespace {

// Turns the engine's UI tree into one stream of coloured triangles and draws it with a single
// shader program. Render() walks the roots into a list of entries, each with its inherited opacity
// and pulse, then DrawEntry() turns these into quads that Push() appends to the shared vertex and
// batch lists, and Flush() sends those to the GL. Layout and drawers speak canvas units; `scale`
// and `uniformScale`, set by BeginFrame(), turn them into pixels before geometry is made. Init()
// has to succeed first. A vertex's style holds radius, one of these modes and softness.
constexpr float kModeShape = 0.0f, kModeTexture = 1.0f, kModeText = 2.0f;

// Fills `texture` with tightly packed pixels, smoothly filtered and clamped at the edges.
void Upload(GLuint texture, GLint internalFormat, GLenum format, int width, int height, const void* pixels) {
  // Leaves `texture` bound to the active unit.
  glBindTexture(GL_TEXTURE_2D, texture);
  // GL's default of 4 would take rows to be padded: a one-byte atlas 510 wide would be read as if
  // its rows were 512 bytes long.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  // The default minifying filter wants mipmaps; with only level 0 filled, the texture would count
  // as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
// Time for a whole fade from clear to full; at 60 frames a second that is about 18 frames.
constexpr float kFadeSeconds = 0.3f;
// "Animate": a gentle beat of the element's size, to catch the eye.
constexpr float kPulseAmount = 0.07f, kPulseSeconds = 0.9f;
// Side of the square map picture in pixels; at four bytes a pixel, 512 * 512 * 4 = 1,048,576
// bytes.
constexpr int kMapImageSize = 512;
// Texts this large and up are set in the bold face: headings and button labels.
constexpr float kBoldFrom = 26.0f;

// Multiplies rather than replaces: a colour of alpha 0.5 in an element at opacity 0.5 ends at
// 0.25.
glm::vec4 WithAlpha(glm::vec4 c, float alpha) {
  c.a *= alpha;
  return c;
}

// Factors above 1 lighten and stop at full: 0.9 * 1.12 = 1.008 becomes 1. Alpha stays as it is.
glm::vec4 Shade(const glm::vec4& c, float factor) {
  return {std::min(c.r * factor, 1.0f), std::min(c.g * factor, 1.0f), std::min(c.b * factor, 1.0f), c.a};
}

// Rounds to the nearest step, so 0.5 gives 128. The clamp comes first because converting a float
// outside the byte's range is undefined.
void PutColor(uint8_t out[4], const glm::vec4& c) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// The GL context that made these names must still be current here.
UiRenderer::~UiRenderer() {
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteTextures(1, &atlas);
  glDeleteTextures(1, &mapTexture);
  for (auto& [key, entry] : pictures) glDeleteTextures(1, &entry.texture);
}

// Keeps a pointer to `loaded`, so the font must outlive the renderer. `programs` is handed to
// Build() as its store, so it has to be set before this call to be of use.
bool UiRenderer::Init(const Font& loaded) {
  font = &loaded;
  if (!program.Build("ui", shaders::kUiVertex, shaders::kUiFragment, programs)) return false;
  glGenTextures(1, &atlas);
  Upload(atlas, GL_R8, GL_RED, font->atlasWidth, font->atlasHeight, font->atlas.data());

  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so `vbo`
  // must be bound before the calls below. The offset travels as a pointer but counts bytes into
  // that buffer.
  const auto attribute = [](GLuint index, GLint size, GLenum type, GLboolean normalized, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized, sizeof(Vertex), reinterpret_cast<void*>(offset));
  };
  attribute(0, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, position));
  attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv));
  // Normalized: the bytes 0 to 255 reach the shader as 0.0 to 1.0, which keeps a colour at four
  // bytes a vertex.
  attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color));
  attribute(3, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, shape));
  attribute(4, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, style));
  glBindVertexArray(0);

  // The map's picture is the one colour texture; draw with one once so its pipeline is ready too.
  glGenTextures(1, &mapTexture);
  // A single pixel is a complete texture even without Upload()'s filter settings, since 1x1 has no
  // smaller mipmap levels. MapTexture() later refills the same name with the real picture.
  glBindTexture(GL_TEXTURE_2D, mapTexture);
  const uint8_t pixel[4] = {0, 0, 0, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // Flush() needs a viewport and the queue must be empty; the size itself does not matter for this
  // draw.
  BeginFrame({64, 64});
  Vertex corners[4];
  // The four corners share one point, so the draw covers no pixels and leaves the target
  // unchanged.
  for (Vertex& v : corners) v = Vertex{{0.0f, 0.0f}, {0.0f, 0.0f}, {}, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), {0.0f, kModeTexture, 0.5f, 0.0f}};
  Push(corners, mapTexture);
  Flush();
  // glGetError reports an error pending from any earlier call too, so callers should come here
  // with a clear error state.
  return glGetError() == GL_NO_ERROR;
}

// Positions stretch by `scale` on each axis, while radii and font sizes use the smaller factor so
// that corners stay round and text keeps its shape. With a canvas of 1280x720 and a size of
// 1920x1200, scale is (1.5, 1.67) and uniformScale 1.5.
void UiRenderer::BeginFrame(glm::ivec2 size) {
  viewport = size;
  canvas = engine::CanvasFor(glm::vec2(size));
  scale = glm::vec2(size) / canvas;
  uniformScale = std::min(scale.x, scale.y);
  vertices.clear();
  batches.clear();
  drawCalls = 0;
}

// Texture 0 means the quad samples nothing and may join whatever batch is open. A new batch starts
// only where two different real textures meet, so paint order is kept. Rectangle, text, rectangle,
// picture, text makes three batches: the first three quads with the atlas, then the picture, then
// the atlas again.
void UiRenderer::Push(const Vertex (&corners)[4], GLuint texture) {
  if (batches.empty() || (texture && batches.back().texture && batches.back().texture != texture))
    batches.push_back({texture, static_cast<GLsizei>(vertices.size()), 0});
  // A batch opened by plain shapes takes on the first real texture that arrives; the shapes
  // already in it are unaffected.
  if (texture) batches.back().texture = texture;
  // Corners run round the quad's edge, so 0-1-2 and 0-2-3 are its two halves. There is no index
  // buffer, hence six vertices.
  for (int i : {0, 1, 2, 0, 2, 3}) vertices.push_back(corners[i]);
  batches.back().count += 6;
}

void UiRenderer::Rect(glm::vec2 min, glm::vec2 max, const glm::vec4& top, const glm::vec4& bottom, float radius,
                      float softness) {
  // The quad reaches past the shape so that the soft edge, and a pixel of smoothing, are not cut
  // off.
  const float pad = softness + 1.0f;
  RectPart(min, max, min - pad, max + pad, top, bottom, radius, softness);
}

// Draws the part of the shape min..max that lies in drawMin..drawMax. Each corner carries its
// offset from the shape's centre, not the part's, so neighbouring parts join without a seam. An
// empty or inverted shape or part draws nothing, which also keeps the gradient's division below
// from dividing by zero.
void UiRenderer::RectPart(glm::vec2 min, glm::vec2 max, glm::vec2 drawMin, glm::vec2 drawMax, const glm::vec4& top,
                          const glm::vec4& bottom, float radius, float softness) {
  if (max.x <= min.x || max.y <= min.y || drawMax.x <= drawMin.x || drawMax.y <= drawMin.y) return;
  const glm::vec2 center = (min + max) * 0.5f, half = (max - min) * 0.5f;
  // At most half the shorter side: a 100x30 box asked for radius 20 gets 15.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  const glm::vec2 points[4] = {drawMin, {drawMax.x, drawMin.y}, drawMax, {drawMin.x, drawMax.y}};
  Vertex corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = Vertex{points[i], {0.0f, 0.0f}, {}, glm::vec4(points[i] - center, half), {radius, kModeShape, softness, 0.0f}};
    // The gradient follows the height within the whole shape; a corner a quarter of the way down
    // gets a quarter of `bottom`, and the padding outside takes the end colours.
    PutColor(corners[i].color, glm::mix(top, bottom, std::clamp((points[i].y - min.y) / (max.y - min.y), 0.0f, 1.0f)));
  }
  Push(corners, 0);
}

void UiRenderer::Shadow(glm::vec2 min, glm::vec2 max, float drop, float radius, float softness, float alpha,
                        float coverAlpha) {
  // Under a (nearly) opaque element only the rim that shows around it is drawn:
  // its inside, inset by the corner radius, is covered anyway, and fill is the
  // UI's main cost. Through a see-through element the whole shadow shows.
  const glm::vec2 shadowMin = min + glm::vec2(0.0f, drop), shadowMax = max + glm::vec2(0.0f, drop);
  const float pad = softness + 1.0f;
  const glm::vec2 outerMin = shadowMin - pad, outerMax = shadowMax + pad;
  // The hole is where element and shadow overlap, inset by the radius. Element 0..100 by 0..40
  // with drop 4 and radius 14: the overlap is 4..40 high, so the hole is 14..86 by 18..26.
  const glm::vec2 innerMin = glm::max(min, shadowMin) + radius, innerMax = glm::min(max, shadowMax) - radius;
  const glm::vec4 color{0.0f, 0.0f, 0.0f, alpha};
  // Low elements leave no hole: with height 28 in the same example, the hole would run from 18 to
  // 14, so the shadow is drawn whole.
  if (coverAlpha < 0.9f || innerMax.x <= innerMin.x || innerMax.y <= innerMin.y) {
    RectPart(shadowMin, shadowMax, outerMin, outerMax, color, color, radius, softness);
    return;
  }
  // Top and bottom strips take the full width, left and right only the height between them. They
  // must not overlap, or the shadow would be blended twice there and show darker.
  RectPart(shadowMin, shadowMax, outerMin, {outerMax.x, innerMin.y}, color, color, radius, softness);
  RectPart(shadowMin, shadowMax, {outerMin.x, innerMax.y}, outerMax, color, color, radius, softness);
  RectPart(shadowMin, shadowMax, {outerMin.x, innerMin.y}, {innerMin.x, innerMax.y}, color, color, radius, softness);
  RectPart(shadowMin, shadowMax, {innerMax.x, innerMin.y}, {outerMax.x, innerMax.y}, color, color, radius, softness);
}

// Needs no texture, so it joins the open batch whatever that holds.
void UiRenderer::Triangle(const glm::vec2 (&points)[3], const glm::vec4& color) {
  if (batches.empty()) batches.push_back({0, static_cast<GLsizei>(vertices.size()), 0});
  for (const glm::vec2& p : points) {
    // The shape data puts each corner at the centre of a huge rectangle, so no rounded or soft
    // edge falls inside the triangle.
    Vertex v{p, {0.0f, 0.0f}, {}, {0.0f, 0.0f, 1e5f, 1e5f}, {0.0f, kModeShape, 0.5f, 0.0f}};
    PutColor(v.color, color);
    vertices.push_back(v);
  }
  batches.back().count += 3;
}

// Draws into the framebuffer bound by the caller and leaves depth test, culling and blending off;
// a 3D pass afterwards must set what it needs. Both lists end empty, so a second call draws
// nothing.
void UiRenderer::Flush() {
  if (vertices.empty()) return;
  glViewport(0, 0, viewport.x, viewport.y);
  // Paint order alone decides what lies on top, and triangles from drawers may wind either way.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program.Use();
  glUniform2f(program.Uniform("uScreen"), static_cast<float>(viewport.x), static_cast<float>(viewport.y));
  glUniform1i(program.Uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
  for (const Batch& b : batches) {
    if (!b.count) continue;
    // A batch of plain shapes has no texture of its own; the atlas stands in so that the sampler
    // has a valid one.
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : atlas);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  vertices.clear();
  batches.clear();
}

// Call at most once per animator and frame: a second call would find lastFrame equal to `frame`,
// take it for a gap and start over from clear. Without a "FadeIn" parameter the element is simply
// opaque.
float UiRenderer::FadeOf(const engine::Animator& animator, float realDelta) {
  auto parameter = animator.parameters.find("FadeIn");
  if (parameter == animator.parameters.end()) return 1.0f;
  Fade& fade = fades[&animator];
  // Switched on again after a while: the look starts over from clear, as the animator does.
  if (fade.lastFrame + 1 != frame) fade.alpha = 0.0f;
  fade.lastFrame = frame;
  const float target = parameter->second ? 1.0f : 0.0f;
  const float step = realDelta / kFadeSeconds;
  // Moves at a steady pace both ways and stops at the target: with frames of 0.1 s the alpha goes
  // 0.33, 0.67, 1.
  fade.alpha = fade.alpha < target ? std::min(target, fade.alpha + step) : std::max(target, fade.alpha - step);
  return fade.alpha;
}

// Opacity and pulse are passed by value, so they multiply down the tree without touching siblings:
// 0.5 inside 0.5 gives 0.25. An inactive object drops its whole subtree, whose fades then miss a
// frame and restart. Parents are added before their children, which makes `entries` the paint
// order.
void UiRenderer::Collect(engine::GameObject& object, float opacity, float pulse, float realDelta) {
  if (!object.ActiveSelf()) return;
  if (auto* animator = object.GetComponent<engine::Animator>(); animator && animator->enabled()) {
    opacity *= FadeOf(*animator, realDelta);
    // Swings from 1 to 1.07 and back: the cosine is 1 at the start and -1 after 0.45 s, where the
    // factor is 1 + 0.07 * 0.5 * 2.
    if (animator->GetBool("Animate"))
      pulse *= 1.0f + kPulseAmount * 0.5f *
                          (1.0f - std::cos(static_cast<float>(pulseClock) * 6.2831853f / kPulseSeconds));
  }
  // One entry per object however many drawing components it has. Children are visited even if the
  // object itself draws nothing.
  bool draws = false;
  for (const auto& c : object.Components()) {
    if (!c->enabled()) continue;
    if (dynamic_cast<const engine::UIRect*>(c.get()) || dynamic_cast<const engine::UIImage*>(c.get()) ||
        dynamic_cast<const engine::UIText*>(c.get()) || dynamic_cast<const engine::UIDrawer*>(c.get()))
      draws = true;
  }
  if (draws) entries.push_back({&object, opacity, pulse});
  for (engine::GameObject* child : object.Children()) Collect(*child, opacity, pulse, realDelta);
}

void UiRenderer::Render(engine::Engine& engine, glm::ivec2 size, const PointerState& pointer,
                        const engine::Terrain* terrain, float realDelta) {
  // Fades are keyed by the animator's address, which an object of the new scene may reuse.
  if (engine.scenes.LoadCount() != sceneLoads) {
    sceneLoads = engine.scenes.LoadCount();
    fades.clear();
  }
  // Must advance before Collect(), since FadeOf() compares it with the frame of its last call.
  ++frame;
  pulseClock += realDelta;
  // Frees the textures of pictures that no longer exist; the cache holds them weakly, so it does
  // not keep their pixels alive.
  for (auto it = pictures.begin(); it != pictures.end();) {
    if (!it->second.picture.expired()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.texture);
    it = pictures.erase(it);
  }
  BeginFrame(size);
  entries.clear();
  for (engine::GameObject* root : UIRoots(engine)) Collect(*root, 1.0f, 1.0f, realDelta);
  mapTerrain = terrain;
  // Entries hold plain pointers gathered above, so a drawer must not destroy UI objects while it
  // is describing itself.
  for (const Entry& entry : entries) DrawEntry(entry, pointer, realDelta);
  Flush();
}

// Bounds are given straight in pixels here, while the font size is still scaled by DrawText().
// Neither `frame` nor the pulse clock moves, so running fades carry on afterwards.
void UiRenderer::RenderLoading(glm::ivec2 size) {
  BeginFrame(size);
  Rect({0.0f, 0.0f}, glm::vec2(size), {0.05f, 0.05f, 0.08f, 1.0f}, 0.0f);
  DrawText("Loading...", 36.0f, glm::vec4(1.0f), 1, glm::vec2(0.0f), glm::vec2(size));
  Flush();
}

// The bounds are pixels but `fontSize` is in canvas units and is scaled here. A base colour of
// zero alpha skips the text whatever its markup says.
void UiRenderer::DrawText(const std::string& text, float fontSize, const glm::vec4& color, int align,
                          const glm::vec2& min, const glm::vec2& max) {
  if (text.empty() || color.a <= 0.0f) return;
  const std::vector<StyledChar> chars = ParseRichText(text, color);
  // The face is chosen by the unscaled size, so a label keeps it in any window: size 26 at a scale
  // of 0.5 is set at 13 pixels, still bold.
  const auto quads = LayoutText(*font, chars, fontSize * uniformScale, fontSize >= kBoldFrom,
                                engine::ScreenRect{min, max}, static_cast<TextAlign>(align));
  for (const GlyphQuad& q : quads) {
    const glm::vec2 points[4] = {q.min, {q.max.x, q.min.y}, q.max, {q.min.x, q.max.y}};
    const glm::vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
    Vertex corners[4];
    for (int i = 0; i < 4; ++i) {
      corners[i] = Vertex{points[i], uvs[i], {}, glm::vec4(0.0f), {0.0f, kModeText, 0.0f, 0.0f}};
      PutColor(corners[i].color, q.color);
    }
    Push(corners, atlas);
  }
}

// Paints the rectangle first, then image, text and drawers, so that later ones lie on top.
void UiRenderer::DrawEntry(const Entry& entry, const PointerState& pointer, float realDelta) {
  engine::GameObject& o = *entry.object;
  const float opacity = entry.opacity;
  engine::ScreenRect layout = engine::LayoutRect(o);
  // Grows about the element's own centre. Children inherit the factor but are laid out on their
  // own, so each grows about its own centre too.
  if (entry.pulse != 1.0f) {
    const glm::vec2 center = layout.Center(), half = layout.Size() * 0.5f * entry.pulse;
    layout = {center - half, center + half};
  }
  const glm::vec2 min = layout.min * scale, max = layout.max * scale;
  const float s = uniformScale;
  // One unit of slack absorbs rounding in the layout. Such a panel gets square corners and no
  // shadow.
  const bool fullScreen = layout.Size().x >= canvas.x - 1.0f && layout.Size().y >= canvas.y - 1.0f;
  const auto* button = o.GetComponent<engine::UIButton>();

  if (opacity > 0.002f) {
    if (const auto* rect = o.GetComponent<engine::UIRect>(); rect && rect->enabled() && rect->color.a > 0.0f) {
      glm::vec4 color = WithAlpha(rect->color, opacity);
      if (button && button->enabled()) {
        glm::vec2 offset{0.0f};
        if (!button->interactable) {
          // Moves 70% of the way to the colour's brightness: pure red has a grey of 0.3 and
          // becomes (0.51, 0.21, 0.21).
          const float grey = glm::dot(glm::vec3(color), glm::vec3(0.3f, 0.59f, 0.11f));
          color = glm::vec4(glm::mix(glm::vec3(color), glm::vec3(grey), 0.7f), color.a * 0.6f);
        } else if (pointer.held == button && pointer.hovered == button) {
          // Pressed only while the pointer is still over the button it went down on; dragged off,
          // the button looks idle, and dragged back, pressed again.
          color = Shade(color, 0.8f);
          offset.y = 2.0f * s;
        } else if (pointer.hovered == button) {
          color = Shade(color, 1.12f);
        }
        const float radius = std::min(14.0f * s, (max.y - min.y) * 0.5f);
        // Takes no `offset`, so a pressed face sinks towards a shadow that stays put. A disabled
        // button's alpha is at most 0.6, below Shadow()'s limit, so its shadow is drawn whole.
        Shadow(min, max, 4.0f * s, radius, 5.0f * s, 0.3f * color.a, color.a);
        Rect(min + offset, max + offset, Shade(color, 1.1f), Shade(color, 0.88f), radius);
      } else if (fullScreen) {
        Rect(min, max, color, 0.0f);
      } else {
        const float radius = std::min(16.0f * s, (max.y - min.y) * 0.5f);
        // Through a fainter panel the shadow would show as a dark patch.
        if (color.a > 0.5f) Shadow(min, max, 6.0f * s, radius, 10.0f * s, 0.25f * color.a, color.a);
        Rect(min, max, color, radius);
      }
    }
    if (const auto* image = o.GetComponent<engine::UIImage>(); image && image->enabled()) {
      const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
      // A picture is drawn whole and ignores `fill`; without one the image is a bar filled from
      // the left, 50 of 200 pixels at 0.25.
      if (image->picture && image->picture->texture) {
        DrawPicture(*image->picture, min, max, WithAlpha(image->color, opacity), std::min(10.0f * s, (max.y - min.y) * 0.5f));
      } else if (fill > 0.0f) {
        const glm::vec2 cut{min.x + (max.x - min.x) * fill, max.y};
        const glm::vec4 color = WithAlpha(image->color, opacity);
        Rect(min, cut, Shade(color, 1.12f), Shade(color, 0.9f), std::min(6.0f * s, (max.y - min.y) * 0.5f));
      }
    }
    if (const auto* text = o.GetComponent<engine::UIText>(); text && text->enabled())
      DrawText(text->text, text->fontSize, WithAlpha(text->color, opacity), static_cast<int>(text->align), min, max);
  }
  // Described every frame drawn, faded out or not: a look that moves goes on moving.
  for (const auto& c : o.Components())
    if (auto* drawer = dynamic_cast<engine::UIDrawer*>(c.get()); drawer && drawer->enabled()) {
      // The list is shared by all drawers, so each must start from an empty one.
      described.items.clear();
      // Drawers get and return canvas units. Opacity is only passed along: DrawList() does not
      // apply it, so a drawer that should fade has to work it into its colours.
      drawer->Describe({mapTerrain, opacity, canvas, layout.min, layout.max, realDelta}, described);
      DrawList(described);
    }
}

// Keyed by address, with the weak pointer telling a live picture from a new one at a reused
// address. Pixels are uploaded once, so later changes to the same Picture are not seen. Callers
// check beforehand that `rgba` is long enough.
GLuint UiRenderer::PictureTexture(const std::shared_ptr<const engine::Picture>& picture) {
  auto it = pictures.find(picture.get());
  if (it != pictures.end() && !it->second.picture.expired()) return it->second.texture;
  if (it != pictures.end()) {
    glDeleteTextures(1, &it->second.texture);
    pictures.erase(it);
  }
  PictureTex entry{picture, 0};
  glGenTextures(1, &entry.texture);
  Upload(entry.texture, GL_RGBA8, GL_RGBA, picture->width, picture->height, picture->rgba.data());
  pictures.emplace(picture.get(), entry);
  return entry.texture;
}

void UiRenderer::DrawPicture(const engine::Sprite& sprite, glm::vec2 min, glm::vec2 max, const glm::vec4& tint,
                             float radius) {
  const engine::Picture& picture = *sprite.texture;
  // With too few bytes the upload would read past the end of the vector.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() < static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
    return;
  const glm::vec2 texSize{static_cast<float>(picture.width), static_cast<float>(picture.height)};
  // From texels to 0..1: a sprite at 64, 64 wide, in a texture 256 wide spans 0.25 to 0.5.
  const glm::vec2 uvMin = sprite.rectPosition / texSize, uvMax = (sprite.rectPosition + sprite.rectSize) / texSize;
  const glm::vec2 center = (min + max) * 0.5f, half = (max - min) * 0.5f;
  const glm::vec2 points[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  Vertex corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = Vertex{points[i], uvs[i], {}, glm::vec4(points[i] - center, half), {radius, kModeTexture, 0.75f, 0.0f}};
    PutColor(corners[i].color, tint);
  }
  Push(corners, PictureTexture(sprite.texture));
}

namespace {

// A hash of everything the map's picture is made from, so an offered picture is
// only taken while the terrain is still what it was made of.
uint64_t MapInputs(const engine::Terrain& terrain) {
  uint64_t h = 14695981039346656037ull;
  const auto add = [&h](const void* data, size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(data);
    // Multiplying after each byte makes the order count, so the same heights in other places give
    // another hash.
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  add(terrain.heights.data(), terrain.heights.size() * sizeof(float));
  add(&terrain.resolution, sizeof terrain.resolution);
  add(&terrain.size, sizeof terrain.size);
  add(&terrain.grassColor, sizeof terrain.grassColor);
  add(&terrain.roadOrigin, sizeof terrain.roadOrigin);
  // The road counts by its address, so a terrain given another Road object no longer matches.
  const engine::Road* road = terrain.road.get();
  add(&road, sizeof road);
  return h;
}

}  // namespace

std::vector<uint8_t> UiRenderer::MakeMapImage(const engine::Terrain& terrain) {
  return BuildMapImage(terrain, kMapImageSize);
}

// Holds one offer; a new one replaces it. The hash is taken now, so the terrain must not have
// changed since `image` was made. `loads` is compared with the scene load count when the map is
// first drawn.
void UiRenderer::OfferMapImage(const engine::Terrain& terrain, int loads, std::vector<uint8_t> image) {
  offeredMap = OfferedMap{&terrain, loads, MapInputs(terrain), std::move(image)};
}

GLuint UiRenderer::MapTexture(const engine::Terrain& terrain) {
  // The load count guards against a new scene's terrain at the old address. Within one load the
  // picture is kept even if the terrain changes.
  if (mapTexture && mapBuiltTerrain == &terrain && mapBuiltLoads == sceneLoads) return mapTexture;
  // The hash reads the whole height field, so it comes last, after the cheap tests have passed.
  const bool offered = offeredMap.terrain == &terrain && offeredMap.loads == sceneLoads &&
                       offeredMap.image.size() == static_cast<size_t>(kMapImageSize) * kMapImageSize * 4 &&
                       offeredMap.made == MapInputs(terrain);
  const std::vector<uint8_t> image = offered ? std::move(offeredMap.image) : BuildMapImage(terrain, kMapImageSize);
  // Used or not, the offer is dropped, which also frees its pixels.
  offeredMap = OfferedMap{};
  Upload(mapTexture, GL_RGBA8, GL_RGBA, kMapImageSize, kMapImageSize, image.data());
  mapBuiltTerrain = &terrain;
  mapBuiltLoads = sceneLoads;
  return mapTexture;
}

void UiRenderer::DrawList(const engine::UIDrawList& list) {
  const float s = uniformScale;
  for (const engine::UIDrawList::Primitive& item : list.items) {
    if (const auto* rect = std::get_if<engine::UIDrawList::Rect>(&item)) {
      // At least half a pixel of softness keeps edges smooth in small windows: 0.6 at a scale of
      // 0.5 would be 0.3 and is raised to 0.5.
      Rect(rect->min * scale, rect->max * scale, rect->top, rect->bottom, rect->radius * s,
           std::max(0.5f, rect->softness * s));
    } else if (const auto* triangle = std::get_if<engine::UIDrawList::Triangle>(&item)) {
      const glm::vec2 points[3] = {triangle->points[0] * scale, triangle->points[1] * scale, triangle->points[2] * scale};
      Triangle(points, triangle->color);
    } else if (const auto* ground = std::get_if<engine::UIDrawList::Ground>(&item)) {
      if (!ground->terrain) continue;
      const glm::vec2 min = ground->min * scale, max = ground->max * scale;
      const glm::vec2 center = (min + max) * 0.5f, half = (max - min) * 0.5f;
      const glm::vec2 points[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
      Vertex corners[4];
      for (int i = 0; i < 4; ++i) {
        // The drawer sets the map coordinates corner by corner, so it can turn or zoom the map
        // while the rounded frame stays still.
        corners[i] = Vertex{points[i], ground->uv[i], {}, glm::vec4(points[i] - center, half),
                            {ground->radius * s, kModeTexture, 0.75f, 0.0f}};
        PutColor(corners[i].color, ground->tint);
      }
      Push(corners, MapTexture(*ground->terrain));
    } else if (const auto* text = std::get_if<engine::UIDrawList::Text>(&item)) {
      DrawText(text->text, text->fontSize, text->color, text->align, text->min * scale, text->max * scale);
    } else if (const auto* image = std::get_if<engine::UIDrawList::Image>(&item)) {
      Picture({image->min, image->max}, image->picture);
    }
  }
}

// Shows the whole picture, untinted and with square corners. Where pixels are missing or too few,
// a dark box marks the place, while DrawPicture() draws nothing.
void UiRenderer::Picture(const engine::ScreenRect& rect, const std::shared_ptr<const engine::Picture>& picture) {
  const glm::vec2 min = rect.min * scale, max = rect.max * scale;
  if (!picture || picture->rgba.size() < static_cast<size_t>(picture->width) * picture->height * 4) {
    Rect(min, max, {0.2f, 0.2f, 0.25f, 1.0f}, 0.0f);
    return;
  }
  const glm::vec2 center = (min + max) * 0.5f, half = (max - min) * 0.5f;
  const glm::vec2 points[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const glm::vec2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  Vertex corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = Vertex{points[i], uvs[i], {}, glm::vec4(points[i] - center, half), {0.0f, kModeTexture, 0.5f, 0.0f}};
    PutColor(corners[i].color, glm::vec4(1.0f));
  }
  Push(corners, PictureTexture(picture));
}

}  // namespace runtime
