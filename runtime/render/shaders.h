// Shaders: the GLSL programs of the desktop renderer and the helper that
// builds them. Sources are written once in the common subset of GLSL 3.30
// core and GLSL ES 3.00; Build() puts the right version line in front.
// Lighting and fog are worked out per vertex, so the pixel work stays
// tiny on software renderers. Depends on libepoxy (OpenGL loading).
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

namespace runtime {

// Where linked programs are kept from one run to the next, so a GL that can
// hand them back need not compile again (desktop: DesktopProgramCache). The
// sources are the program's whole text; a store that has none for them, or
// whose copy the GL refuses, says no and the program is built as ever.
class ProgramStore {
 public:
  virtual ~ProgramStore() = default;
  // Into `program` (fresh, empty); true when it is now linked.
  virtual bool Load(GLuint program, const std::string& sources) = 0;
  // `program` was just linked from `sources`.
  virtual void Save(GLuint program, const std::string& sources) = 0;
};

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Compiles and links; false (with a log line naming `name`) on a GL error.
  // With a store, the program kept there is taken first, and one built is kept.
  bool Build(const std::string& name, const char* vertexBody, const char* fragmentBody,
             ProgramStore* store = nullptr);
  void Use() const { glUseProgram(id); }
  GLint Uniform(const char* uniformName);
  GLuint Id() const { return id; }

 private:
  GLuint id = 0;
  std::unordered_map<std::string, GLint> uniforms;
};

namespace shaders {
#ifdef __EMSCRIPTEN__
// WebGL 2: the most copies of a primitive one draw takes (see kMeshVertex):
// four vec4 a copy in the uniform block "Copies", 16 KB, the least block size
// every WebGL 2 offers.
inline constexpr int kShapeCopies = 256;
#endif
// Instanced primitives (boxes, cylinders, spheres), lit and fogged.
extern const char* const kMeshVertex;
// Models (glTF parts): per-vertex colour and material, a matrix per copy.
extern const char* const kModelVertex;
// Terrain and road: per-vertex colour, lit and fogged, the sun's share
// kept apart so the pixel shader can take it away in shadow.
extern const char* const kTerrainVertex;
extern const char* const kTerrainFragment;
extern const char* const kTerrainUnshadedFragment;
// Depth from the sun for the shadow map: instanced primitives, model parts.
extern const char* const kShadowMeshVertex;
extern const char* const kShadowModelVertex;
extern const char* const kShadowFragment;
// Shared by the mesh and model programs: the colour worked out per vertex.
extern const char* const kColorFragment;
// Glowing primitives: unlit light laid over the scene, columns fading out
// upwards. Also the soft shadows under bodies, drawn as a multiply.
extern const char* const kGlowVertex;
extern const char* const kGlowFragment;
// Sky: a gradient from the horizon (the fog colour) to the zenith, the sun,
// and distant hills in the haze.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Rain streaks wrapped round the eye.
extern const char* const kRainVertex;
extern const char* const kRainFragment;
// UI: rounded rectangles, textured quads and distance-field text.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
}  // namespace shaders

}  // namespace runtime
