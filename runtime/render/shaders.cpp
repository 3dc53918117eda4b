// Shader sources and program building.
#include "runtime/render/shaders.h"

#include <fmt/format.h>
#include <vector>

#include "engine/log.h"

namespace runtime {
namespace {

// Desktop GL 3.3; WebGL 2 (and phones) take GLSL ES 3.00 with default precisions.
#ifdef __EMSCRIPTEN__
constexpr const char* kHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
#else
constexpr const char* kHeader = "#version 330 core\n";
#endif

GLuint Compile(const std::string& name, GLenum kind, const char* body) {
  const GLuint shader = glCreateShader(kind);
  const char* parts[] = {kHeader, body};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    engine::LogError("gl", name, fmt::format("{} shader does not compile: {}",
                                             kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data()));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Lighting and fog, shared by the lit vertex shaders.
#define HAULWAY_SHADE                                                                  \
  "uniform vec3 uSunDir;\n"                                                            \
  "uniform vec3 uSunColor;\n"                                                          \
  "uniform vec3 uSkyAmbient;\n"                                                        \
  "uniform vec3 uGroundAmbient;\n"                                                     \
  "uniform vec3 uFogColor;\n"                                                          \
  "uniform vec2 uFog;\n"                                                               \
  "uniform vec3 uEye;\n"                                                               \
  "vec3 Shade(vec3 albedo, vec3 n, vec3 world) {\n"                                    \
  "  float diffuse = max(dot(n, -uSunDir), 0.0);\n"                                    \
  "  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);\n"              \
  "  vec3 lit = albedo * (ambient + uSunColor * diffuse);\n"                           \
  "  float f = clamp((distance(world, uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);\n" \
  "  return mix(lit, uFogColor, f * (2.0 - f));\n"                                     \
  "}\n"

#define HAULWAY_ROTATE \
  "vec3 Rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }\n"

// Each copy's place, turn and size (and colour) for the instanced primitives.
// On the desktop they are instanced attributes. WebGL 2 in a software GPU
// (SwiftShader) pays for every copy of an instanced draw about as much as for
// a draw of its own, so there the primitives are drawn from their mesh
// repeated kShapeCopies times, each vertex carrying its copy's number, and
// the copies' values come from a uniform block (Renderer draws them so): the
// same values into the same sums, so the same picture.
#ifdef __EMSCRIPTEN__
#define HAULWAY_SHAPE_COPIES "1024"  // vec4s: four a copy
static_assert(4 * shaders::kShapeCopies == 1024);
#define HAULWAY_COPY_PLACE                                                   \
  "layout(location = 2) in float aCopy;\n"                                   \
  "layout(std140) uniform Copies { vec4 uCopies[" HAULWAY_SHAPE_COPIES "]; };\n" \
  "#define iPosition uCopies[int(aCopy) * 4]\n"                              \
  "#define iRotation uCopies[int(aCopy) * 4 + 1]\n"                          \
  "#define iScale uCopies[int(aCopy) * 4 + 2]\n"
#define HAULWAY_COPY_COLOR "#define iColor uCopies[int(aCopy) * 4 + 3]\n"
#else
#define HAULWAY_COPY_PLACE                   \
  "layout(location = 2) in vec4 iPosition;\n" \
  "layout(location = 3) in vec4 iRotation;\n" \
  "layout(location = 4) in vec4 iScale;\n"
#define HAULWAY_COPY_COLOR "layout(location = 5) in vec4 iColor;\n"
#endif

}  // namespace

ShaderProgram::~ShaderProgram() {
  if (id) glDeleteProgram(id);
}

bool ShaderProgram::Build(const std::string& name, const char* vertexBody, const char* fragmentBody,
                          ProgramStore* store) {
#ifdef __EMSCRIPTEN__
  store = nullptr;  // WebGL 2 hands no programs back
#endif
  // Both shaders' whole text, a line between them: what a kept program is known by.
  const std::string sources = store ? std::string(kHeader) + vertexBody + "\n" + kHeader + fragmentBody : std::string();
  if (store) {
    id = glCreateProgram();
    if (store->Load(id, sources)) return true;
    glDeleteProgram(id);
    id = 0;
  }
  const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexBody);
  const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentBody);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
#ifndef __EMSCRIPTEN__
  if (store) glProgramParameteri(id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glLinkProgram(id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    engine::LogError("gl", name, fmt::format("program does not link: {}", log));
    glDeleteProgram(id);
    id = 0;
    return false;
  }
  if (store) store->Save(id, sources);
  return true;
}

GLint ShaderProgram::Uniform(const char* uniformName) {
  auto it = uniforms.find(uniformName);
  if (it != uniforms.end()) return it->second;
  const GLint location = glGetUniformLocation(id, uniformName);
  uniforms.emplace(uniformName, location);
  return location;
}

namespace shaders {

const char* const kMeshVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    HAULWAY_COPY_PLACE HAULWAY_COPY_COLOR
    "uniform mat4 uViewProjection;\n" HAULWAY_SHADE HAULWAY_ROTATE
    "out vec4 vColor;\n"
    "void main() {\n"
    "  vec3 world = iPosition.xyz + Rotate(iRotation, aPosition * iScale.xyz);\n"
    "  vec3 n = normalize(Rotate(iRotation, aNormal / max(abs(iScale.xyz), vec3(1e-4))));\n"
    "  vColor = vec4(Shade(iColor.rgb, n, world), iColor.a);\n"
    "  gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

// Models: per-vertex colour and material, placed by a matrix per copy. Metal
// and roughness give a sun highlight; glowing vertices keep their colour.
// The alpha (unblended, never seen) is the vertex's, not a constant: a
// constant would be folded into the shared colour fragment shader, and a
// software GL (llvmpipe) then compiles a triangle set-up routine of its own
// for the models instead of sharing the instanced shapes' one.
const char* const kModelVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "layout(location = 3) in vec4 aMaterial;\n"  // metallic, roughness, emissive
    "layout(location = 4) in vec4 iWorld0;\n"
    "layout(location = 5) in vec4 iWorld1;\n"
    "layout(location = 6) in vec4 iWorld2;\n"
    "layout(location = 7) in vec4 iWorld3;\n"
    "layout(location = 8) in vec4 iNormal0;\n"
    "layout(location = 9) in vec4 iNormal1;\n"
    "layout(location = 10) in vec4 iNormal2;\n"
    "layout(location = 11) in vec4 iTint;\n"
    "uniform mat4 uViewProjection;\n" HAULWAY_SHADE
    "out vec4 vColor;\n"
    "void main() {\n"
    "  vec3 world = (mat4(iWorld0, iWorld1, iWorld2, iWorld3) * vec4(aPosition, 1.0)).xyz;\n"
    "  vec3 n = normalize(mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal);\n"
    "  vec3 albedo = aColor.rgb * iTint.rgb;\n"
    "  float metal = aMaterial.x;\n"
    "  float gloss = 1.0 - aMaterial.y;\n"
    "  vec3 lit = Shade(albedo * (1.0 - 0.5 * metal), n, world);\n"
    "  vec3 h = normalize(normalize(uEye - world) - uSunDir);\n"
    "  float s = max(dot(n, h), 0.0);\n"
    "  float s2 = s * s; float s8 = s2 * s2; s8 *= s8; float s32 = s8 * s8; s32 *= s32;\n"
    "  vec3 tone = mix(vec3(0.04), albedo, metal);\n"
    "  lit += uSunColor * tone * mix(s8, s32, gloss) * gloss * 2.0 * step(0.0, dot(n, -uSunDir));\n"
    "  vColor = vec4(mix(lit, albedo * 1.15, aMaterial.z), aColor.a);\n"
    "  gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

const char* const kTerrainVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "uniform mat4 uViewProjection;\n"
    "uniform mat4 uShadowMatrix;\n"  // world to the sun's shadow map (0..1 and depth)
    "uniform vec3 uOrigin;\n" HAULWAY_SHADE
    "out vec3 vBase;\n"     // what every pixel gets: ambient light, fogged
    "out vec3 vSun;\n"      // what the sun adds where nothing shades it
    "out vec3 vShadow;\n"
    "void main() {\n"
    "  vec3 world = uOrigin + aPosition;\n"
    "  vec3 n = normalize(aNormal);\n"
    "  float f = clamp((distance(world, uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);\n"
    "  f = f * (2.0 - f);\n"
    "  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);\n"
    "  vBase = mix(aColor.rgb * ambient, uFogColor, f);\n"
    "  vSun = aColor.rgb * uSunColor * max(dot(n, -uSunDir), 0.0) * (1.0 - f);\n"
    "  vShadow = (uShadowMatrix * vec4(world, 1.0)).xyz;\n"
    "  gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

// The ground's pixels: the sun's share only where the shadow map sees them
// first, softened by the filtered compare and faded out at the map's rim.
const char* const kTerrainFragment =
    "in vec3 vBase;\n"
    "in vec3 vSun;\n"
    "in vec3 vShadow;\n"
    "uniform highp sampler2DShadow uShadowMap;\n"
    "uniform float uShadowStrength;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() {\n"
    "  vec2 rim = abs(vShadow.xy - 0.5) * 2.0;\n"
    "  float edge = clamp((1.0 - max(rim.x, rim.y)) * 8.0, 0.0, 1.0);\n"
    "  float lit = texture(uShadowMap, vShadow);\n"
    "  float seen = 1.0 - uShadowStrength * edge * (1.0 - lit);\n"
    "  fragColor = vec4(vBase + vSun * seen, 1.0);\n"
    "}\n";

// The ground beyond the shadow map's square (or with no map): there the map's rim has faded
// the shadow out (edge 0, so seen is exactly 1), and the same colour comes without the lookup.
const char* const kTerrainUnshadedFragment =
    "in vec3 vBase;\n"
    "in vec3 vSun;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() {\n"
    "  fragColor = vec4(vBase + vSun, 1.0);\n"
    "}\n";

// Depth only, from the sun: instanced primitives and model parts.
const char* const kShadowMeshVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    HAULWAY_COPY_PLACE
    "uniform mat4 uViewProjection;\n" HAULWAY_ROTATE
    "void main() {\n"
    "  vec3 world = iPosition.xyz + Rotate(iRotation, aPosition * iScale.xyz);\n"
    "  gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

const char* const kShadowModelVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 4) in vec4 iWorld0;\n"
    "layout(location = 5) in vec4 iWorld1;\n"
    "layout(location = 6) in vec4 iWorld2;\n"
    "layout(location = 7) in vec4 iWorld3;\n"
    "uniform mat4 uViewProjection;\n"
    "void main() {\n"
    "  gl_Position = uViewProjection * (mat4(iWorld0, iWorld1, iWorld2, iWorld3) * vec4(aPosition, 1.0));\n"
    "}\n";

const char* const kShadowFragment =
    "void main() {}\n";

const char* const kColorFragment =
    "in vec4 vColor;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vColor; }\n";

const char* const kGlowVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    HAULWAY_COPY_PLACE HAULWAY_COPY_COLOR
    "uniform mat4 uViewProjection;\n"
    "uniform vec3 uAxis;\n"      // the shape's long axis, along which a column fades
    "uniform float uFade;\n"     // 1: fade out towards the top; 0: even glow
    "uniform vec3 uEye;\n"
    "uniform vec2 uFog;\n" HAULWAY_ROTATE
    "out vec4 vColor;\n"
    "void main() {\n"
    "  vec3 world = iPosition.xyz + Rotate(iRotation, aPosition * iScale.xyz);\n"
    "  float t = clamp(dot(aPosition, uAxis) + 0.5, 0.0, 1.0);\n"
    "  float strength = mix(1.0, (1.0 - t) * (1.0 - t) * 0.9 + 0.05, uFade);\n"
    // Glow cuts through fog, so a beacon shows from far off.
    "  float f = clamp((distance(world, uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);\n"
    "  float k = strength * iColor.a * (1.0 - 0.5 * f);\n"
    // Premultiplied: mostly added light, partly covering what is behind, so it stays golden against a bright sky.
    "  vColor = vec4(iColor.rgb * k, 0.7 * k);\n"
    "  gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

const char* const kGlowFragment =
    "in vec4 vColor;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vColor; }\n";

// The sky's one varying is a whole vec4, read whole, as the colour programs' vColor: a
// software GL (llvmpipe) compiles a triangle set-up routine for every layout of the
// fragment inputs it meets, and this way the sky shares theirs (one compile fewer
// before the first frame). The w is the far point's, which is positive: its sign is 1.
const char* const kSkyVertex =
    "uniform mat4 uInverseViewProjection;\n"
    "uniform vec3 uEye;\n"
    "out vec4 vDirection;\n"
    "void main() {\n"
    "  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;\n"
    "  vec4 far = uInverseViewProjection * vec4(corner, 1.0, 1.0);\n"
    "  vDirection = vec4(far.xyz / far.w - uEye, far.w);\n"
    "  gl_Position = vec4(corner, 1.0, 1.0);\n"
    "}\n";

const char* const kSkyFragment =
    "in vec4 vDirection;\n"
    "uniform vec3 uHorizon;\n"
    "uniform vec3 uZenith;\n"
    "uniform vec3 uSunDir;\n"
    "uniform vec3 uSunColor;\n"
    "uniform vec3 uHillTint;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() {\n"
    "  vec3 d = normalize(vDirection.xyz * sign(vDirection.w));\n"
    "  float up = clamp(d.y, 0.0, 1.0);\n"
    "  vec3 color = mix(uHorizon, uZenith, sqrt(up));\n"
    // Two ranges of distant hills round the horizon, the farther paler in the haze: waves in
    // the direction's bearing, made from its sine and cosine by multiple-angle steps (no atan
    // per pixel), and only worked out near the horizon.
    "  if (d.y < 0.1) {\n"
    "    vec2 b = normalize(d.xz + vec2(1e-5));\n"
    "    float c1 = b.x, s1 = b.y;\n"
    "    float s2 = 2.0 * s1 * c1, c2 = c1 * c1 - s1 * s1;\n"
    "    float s3 = s2 * c1 + c2 * s1, c3 = c2 * c1 - s2 * s1;\n"
    "    float s4 = 2.0 * s2 * c2, c4 = c2 * c2 - s2 * s2;\n"
    "    float s5 = s4 * c1 + c4 * s1, c5 = c4 * c1 - s4 * s1;\n"
    "    float s8 = 2.0 * s4 * c4, c8 = c4 * c4 - s4 * s4;\n"
    "    float s13 = s8 * c5 + c8 * s5;\n"
    "    float farRidge = 0.055 + 0.03 * (0.96 * s3 + 0.26 * c3) + 0.014 * (0.92 * s8 + 0.39 * c8) + 0.006 * s13;\n"
    "    float nearRidge = 0.025 + 0.02 * (-0.5 * s5 + 0.86 * c5) + 0.01 * (0.76 * s4 + 0.64 * c4);\n"
    "    vec3 hills = uHorizon * uHillTint;\n"
    "    if (d.y < farRidge) color = mix(hills, uHorizon, 0.55 + 0.3 * clamp(d.y / farRidge, 0.0, 1.0));\n"
    "    if (d.y < nearRidge) color = mix(hills, uHorizon, 0.25 + 0.2 * clamp(d.y / nearRidge, 0.0, 1.0));\n"
    "  }\n"
    // The sun's disc and glow: powers by squaring, cheaper than pow() per pixel.
    "  float s1 = max(dot(d, -uSunDir), 0.0);\n"
    "  float s4 = s1 * s1; s4 *= s4;\n"
    "  float s16 = s4 * s4; s16 *= s16;\n"
    "  float s512 = s16 * s16; s512 *= s512; s512 *= s512; s512 *= s512; s512 *= s512;\n"
    "  color += uSunColor * (s512 * 1.2 + s16 * 0.2);\n"
    "  fragColor = vec4(color, 1.0);\n"
    "}\n";

const char* const kRainVertex =
    "layout(location = 0) in vec4 aSeed;\n"   // xyz: place in the box 0..1; w: 0 head, 1 tail
    "uniform mat4 uViewProjection;\n"
    "uniform vec3 uEye;\n"
    "uniform vec3 uArea;\n"
    "uniform vec3 uFall;\n"                   // metres per second, wind included
    "uniform float uTime;\n"
    "uniform float uStreak;\n"                // seconds of fall one streak shows
    "uniform vec4 uColor;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "  vec3 p = aSeed.xyz * uArea + uFall * uTime;\n"
    "  vec3 around = mod(p - uEye + uArea * 0.5, uArea) - uArea * 0.5;\n"
    "  vec3 world = uEye + around - uFall * uStreak * aSeed.w;\n"
    "  float near = 1.0 - clamp(length(around) / (0.5 * length(uArea)), 0.0, 1.0);\n"
    "  vColor = vec4(uColor.rgb, uColor.a * near * (1.0 - 0.6 * aSeed.w));\n"
    "  gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

const char* const kRainFragment =
    "in vec4 vColor;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vColor; }\n";

const char* const kUiVertex =
    "layout(location = 0) in vec2 aPosition;\n"
    "layout(location = 1) in vec2 aUv;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "layout(location = 3) in vec4 aShape;\n"   // xy: place from the rectangle's centre; zw: half size
    "layout(location = 4) in vec4 aStyle;\n"   // x: corner radius, y: mode, z: edge softness
    "uniform vec2 uScreen;\n"
    "out vec2 vUv;\n"
    "out vec4 vColor;\n"
    "out vec4 vShape;\n"
    "out vec4 vStyle;\n"
    "void main() {\n"
    "  vUv = aUv;\n"
    "  vColor = aColor;\n"
    "  vShape = aShape;\n"
    "  vStyle = aStyle;\n"
    "  vec2 ndc = aPosition / uScreen * 2.0 - 1.0;\n"
    "  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);\n"
    "}\n";

// Modes: 0 a rounded rectangle, 1 a texture inside a rounded rectangle, 2 text.
const char* const kUiFragment =
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in vec4 vShape;\n"
    "in vec4 vStyle;\n"
    "uniform sampler2D uTexture;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() {\n"
    "  vec4 color = vColor;\n"
    // One sample for text and pictures alike: a software GL works out both sides of a branch
    // for every pixel, so a sample on each side would be paid twice.
    "  vec4 texel = texture(uTexture, vUv);\n"
    "  if (vStyle.y > 1.5) {\n"
    "    float d = texel.r;\n"
    "    float w = max(fwidth(d) * 0.7, 0.01);\n"
    "    float fill = smoothstep(0.5 - w, 0.5 + w, d);\n"
    "    float outline = smoothstep(0.22, 0.46, d) * 0.55;\n"
    "    fragColor = vec4(color.rgb * fill, color.a * max(fill, outline));\n"
    "    return;\n"
    "  }\n"
    "  if (vStyle.y > 0.5) color *= texel;\n"
    "  float r = vStyle.x;\n"
    "  vec2 q = abs(vShape.xy) - (vShape.zw - vec2(r));\n"
    "  float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;\n"
    "  float soft = max(vStyle.z, 0.5);\n"
    "  fragColor = vec4(color.rgb, color.a * (1.0 - smoothstep(-soft, soft, dist)));\n"
    "}\n";

}  // namespace shaders
}  // namespace runtime
