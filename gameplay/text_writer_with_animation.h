// TextWriterWithAnimation: writes texts into UI text elements one character
// at a time, as on a typewriter, and calls back when a text is complete.
// Each text is one job (TextWriterSingle); any number run at once. The
// unwritten rest can stand in the element coloured fully transparent, so
// the text keeps its layout while it types. Characters are 16-bit code
// units, as the texts' own unit; colour tags in a text are typed like any
// other characters. Depends on engine/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class UIText;
}

namespace gameplay {

class TextWriterWithAnimation : public engine::ComponentOf<TextWriterWithAnimation> {
 public:
  class TextWriterSingle {
   public:
    engine::UIText* uiText = nullptr;
    std::string textToWrite;
    int32_t characterIndex = 0;
    float timePerCharacter = 0.1f;
    float timer = 0.0f;
    bool invisibleCharacters = false;
    std::function<void()> onComplete;

    TextWriterSingle(engine::UIText* uiText, std::string textToWrite, float timePerCharacter,
                     bool invisibleCharacters, std::function<void()> onComplete);

    // One frame's worth of writing; true once the text is complete.
    bool Step(float deltaTime);
    engine::UIText* GetUIText() const { return uiText; }
    bool IsActive() const { return characterIndex < Length(); }
    // Writes the whole text at once, calls back, and ends every job on this element.
    void WriteAllAndDestroy();

   private:
    friend class TextWriterWithAnimation;
    int32_t Length() const { return static_cast<int32_t>(units.size()); }
    void Write(const std::string& shown);
    void Complete();

    std::u16string units;  // textToWrite in 16-bit code units
    bool completed = false;
  };
  using Job = std::shared_ptr<TextWriterSingle>;

  static TextWriterWithAnimation* instance;

  std::vector<Job> textWriterSingleList;  // oldest first

  // On `instance`; with removeWriterBeforeAdd, earlier jobs on uiText end first.
  static Job AddWriter_Static(engine::UIText* uiText, const std::string& textToWrite, float timePerCharacter,
                              bool invisibleCharacters, bool removeWriterBeforeAdd,
                              std::function<void()> onComplete);
  static void RemoveWriter_Static(engine::UIText* uiText);

  void Created() override;
  void Destroyed() override;
  void Update(float deltaTime) override;

 private:
  Job AddWriter(engine::UIText* uiText, const std::string& textToWrite, float timePerCharacter,
                bool invisibleCharacters, std::function<void()> onComplete);
  // Ends every job on uiText where it stands; their callbacks are not called.
  void RemoveWriter(engine::UIText* uiText);
};

}  // namespace gameplay
