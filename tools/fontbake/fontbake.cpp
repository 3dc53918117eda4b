// fontbake REGULAR.ttf BOLD.ttf OUT: bakes the game's font atlas at build
// time, so the game reads it at start-up instead of baking every glyph.
#include <cstdio>

#include "runtime/render/font.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontbake REGULAR.ttf BOLD.ttf OUT\n");
    return 2;
  }
  runtime::Font font;
  return font.Load(argv[1], argv[2]) && font.Save(argv[3]) ? 0 : 1;
}
