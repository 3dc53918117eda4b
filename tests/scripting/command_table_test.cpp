// The headless script commands: the table the driver runs (its generic
// commands and the game's) and the README's script table name the same
// commands, each with a line of help.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "runtime/headless/script_table.h"
#include "scripting/game_commands.h"

namespace {

// The first word of every `...` in the first column of the README's script table.
std::set<std::string> ReadmeCommands() {
  std::ifstream file(HAULWAY_SOURCE_DIR "/README.md");
  std::string line;
  bool inSection = false, inTable = false;
  std::set<std::string> names;
  while (std::getline(file, line)) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## Headless scripts";
      continue;
    }
    if (!inSection) continue;
    if (line.rfind("| command |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.empty() || line[0] != '|') break;  // the table ends
    const size_t second = line.find('|', 1);
    const std::string first = line.substr(1, second - 1);
    static const std::regex code("`([^` ]+)[^`]*`");
    for (std::sregex_iterator it(first.begin(), first.end(), code), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

TEST(ScriptCommands, TheTableAndTheReadmeNameTheSameCommands) {
  runtime::ScriptTable table;
  runtime::AddGenericCommands(table);
  scripting::AddGameCommands(table);
  std::set<std::string> inTable;
  for (const runtime::ScriptCommand& c : table.Commands()) {
    inTable.insert(c.name);
    EXPECT_FALSE(c.help.empty()) << c.name;
    EXPECT_EQ(c.help.find('\n'), std::string::npos) << c.name << ": one line of help";
    EXPECT_TRUE(c.run) << c.name;
  }
  const std::set<std::string> inReadme = ReadmeCommands();
  ASSERT_FALSE(inReadme.empty()) << "no script table found in the README";
  for (const std::string& name : inTable) EXPECT_TRUE(inReadme.count(name)) << name << " is not in the README's table";
  for (const std::string& name : inReadme) EXPECT_TRUE(inTable.count(name)) << name << " is in the README but not in the table";
}

}  // namespace
