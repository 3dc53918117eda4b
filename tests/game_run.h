// The real game binary run from a test: `haulway ARGUMENTS` with its
// standard output and error read to the end, and how it exited. Needs
// HAULWAY_BINARY, which every test target that runs the game defines.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace testgame {

struct GameRun {
  std::string output;  // standard output and error together
  int exitCode = -1;   // -1: it could not start or did not exit by itself

  // The output line by line, without the line breaks.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
      const size_t end = output.find('\n', start);
      if (end == std::string::npos) {
        lines.push_back(output.substr(start));
        break;
      }
      lines.push_back(output.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
};

inline GameRun RunGame(const std::string& arguments) {
  const std::string command = std::string("'") + HAULWAY_BINARY + "' " + arguments + " 2>&1";
  GameRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testgame
