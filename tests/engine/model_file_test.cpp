// Model files: our own shipped models read whole, and files that are not
// models (or lie about their contents) refused with nothing read.
#include "engine/model_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
const fs::path kModels = fs::path(HAULWAY_SOURCE_DIR) / "content" / "models";

class ModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("haulway_models_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
};

TEST_F(ModelFileTest, EveryShippedModelReadsWithTrianglesAndSaneBounds) {
  engine::ModelLibrary library;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kModels)) files += entry.path().extension() == ".glb";
  ASSERT_GT(files, 0);
  EXPECT_EQ(library.LoadFolder(kModels.string()), files);
  for (const auto& [name, model] : library.All()) {
    SCOPED_TRACE(name);
    EXPECT_GT(model.Triangles(), 10u);
    for (uint32_t index : model.indices) ASSERT_LT(index, model.vertices.size());
    const glm::vec3 extent = model.boundsMax - model.boundsMin;
    EXPECT_GT(glm::length(extent), 0.5f);
    EXPECT_LT(glm::length(extent), 40.0f);
    for (const auto& part : model.parts) EXPECT_LE(part.firstIndex + part.indexCount, model.indices.size());
  }
}

TEST_F(ModelFileTest, LampsGlowAndPaintDoesNot) {
  const auto truck = engine::LoadModel((kModels / "truck_hauler.glb").string());
  ASSERT_TRUE(truck);
  for (const auto& part : truck->parts) {
    if (part.name != "Headlight_L" && part.name != "Body") continue;
    const engine::ModelVertex& v = truck->vertices[truck->indices[part.firstIndex]];
    EXPECT_EQ(v.material[2], part.name == "Body" ? 0 : 255) << part.name;
  }
}

// A glTF binary holding `json` and no binary chunk (buffers come as data URIs).
std::string Glb(std::string json) {
  while (json.size() % 4) json += ' ';
  std::string out = "glTF";
  const auto word = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  word(2);
  word(static_cast<uint32_t>(12 + 8 + json.size()));
  word(static_cast<uint32_t>(json.size()));
  word(0x4E4F534Au);  // "JSON"
  return out + json;
}

// One triangle: three positions and three indices in one buffer, the pieces given.
std::string Triangle(const std::string& buffer, int positionCount, const char* data) {
  return Glb(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"T","mesh":0}],)"
             R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
             R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(positionCount) +
             R"(,"type":"VEC3","max":[1,1,0],"min":[0,0,0]},{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
             R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],)"
             R"("buffers":[{"byteLength":44,"uri":")" + buffer + data + R"("}]})");
}

constexpr const char* kGoodTriangle = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA=";
constexpr const char* kIndexSeven = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAcAAAA=";
constexpr const char* kDataUri = "data:application/octet-stream;base64,";

TEST_F(ModelFileTest, ReadsAWellMadeTriangle) {
  const auto model = engine::LoadModel(Write("ok.glb", Triangle(kDataUri, 3, kGoodTriangle)).string());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->Triangles(), 1u);
  ASSERT_TRUE(model->NodePosition("T"));
  EXPECT_FALSE(model->NodePosition("Missing"));
}

// Cases of files that must be refused with one log line and nothing read.
TEST_F(ModelFileTest, RefusesWhatIsNotAModelWeCanRead) {
  const std::string good = Read(kModels / "barrel.glb");
  ASSERT_GT(good.size(), 100u);
  std::ofstream(dir / "secret.bin", std::ios::binary) << std::string(44, '\0');
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.glb", ""},
      {"text.glb", "this is not a model"},
      {"cut.glb", good.substr(0, good.size() / 2)},
      {"outside.glb", Triangle("secret.bin", 3, "")},    // names a file beside it
      {"index.glb", Triangle(kDataUri, 3, kIndexSeven)},  // an index past its vertices
      {"past.glb", Triangle(kDataUri, 9, kGoodTriangle)},  // positions past their view
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(engine::LoadModel(Write(c.name, c.bytes).string()));
  }
  EXPECT_FALSE(engine::LoadModel((dir / "missing.glb").string()));
  // A folder of them reads none, and what it has not read is not found.
  engine::ModelLibrary library;
  EXPECT_EQ(library.LoadFolder(dir.string()), 0);
  EXPECT_EQ(library.Find("text"), nullptr);
}

}  // namespace
