// What the game's data files (levels, landscapes) share: a bounded read of
// a regular file, a fault that names the field and why, the field and
// number checks, and an exception's text fit for one log line. Depends on
// nlohmann-json and fmt.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace scenes::data {

// What is wrong with a file: the field, and why.
struct Fault {
  std::string field, why;
};

// The file's text. Only a regular file is read (a FIFO would wait for a
// writer, a device such as /dev/zero never ends), opened without blocking,
// and never more than `most` bytes, whatever the file claims or does meanwhile.
std::string ReadText(const std::filesystem::path& file, std::size_t most);

const nlohmann::json& Field(const nlohmann::json& parent, const std::string& path, const char* key);
float Number(const nlohmann::json& value, const std::string& field, float lo, float hi);

// An exception's text fit for one log line: without the parser's tag and
// without the file's own bytes it quotes (a token can be the whole file).
std::string Brief(std::string_view what);

}  // namespace scenes::data
