// The save notice's text and log line, the same for every runtime.
#include "runtime/game_start.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace runtime {

void NoticeUnsavedProgress(engine::Engine& engine, const GameStart& game, const std::string& why) {
  const std::string& trouble = engine.store().Trouble();
  if (why.empty() && trouble.empty()) return;
  const std::string text =
      "Your progress cannot be saved this session: " + (why.empty() ? "the save file " + trouble : why) + ".";
  engine::Log("save notice shown: " + text);
  if (game.saveNotice) engine.BuildNow([&](engine::Engine& e) { game.saveNotice(e, text); });
}

}  // namespace runtime
