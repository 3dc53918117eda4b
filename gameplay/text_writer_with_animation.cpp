// TextWriterWithAnimation and its jobs.
#include "gameplay/text_writer_with_animation.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/ui_text.h"
#include "engine/utf8.h"

namespace gameplay {
namespace {

constexpr char16_t kReplacement = engine::kReplacementCharacter;

// UTF-8 to 16-bit code units; a malformed byte becomes U+FFFD.
std::u16string ToUnits(const std::string& text) {
  std::u16string out;
  // The byte count is enough room: a character of one to three bytes gives one unit, and one of
  // four bytes gives two.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // NextCodepoint() moves i past what it read, which is why the loop has no step of its own.
    char32_t cp = engine::NextCodepoint(text, i);
    if (cp >= 0x10000) {
      // Beyond 16 bits a character becomes a surrogate pair. U+1F600 leaves 0xF600, whose upper
      // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Code units [from, to) back to UTF-8. A surrogate pair cut in two by the
// typing shows as U+FFFD on each side until both halves are written.
std::string ToUtf8(const std::u16string& units, size_t from, size_t to) {
  std::string out;
  // Only a first guess, since one unit can take three bytes; the string grows if needed.
  out.reserve((to - from) * 2);
  for (size_t i = from; i < to; ++i) {
    const char16_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
    // The low half must lie before `to`, not merely exist in units, or a pair cut by the typing
    // would show its character too early.
    if (high && i + 1 < to && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      engine::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      engine::AppendUtf8(out, high || low ? kReplacement : u);
    }
  }
  return out;
}

}  // namespace

TextWriterWithAnimation* TextWriterWithAnimation::instance = nullptr;

// ---- one job ----

TextWriterWithAnimation::TextWriterSingle::TextWriterSingle(engine::UIText* text, std::string fullText,
                                                            float secondsPerCharacter, bool invisible,
                                                            std::function<void()> callback)
    : uiText(text),
      textToWrite(std::move(fullText)),
      timePerCharacter(secondsPerCharacter),
      invisibleCharacters(invisible),
      onComplete(std::move(callback)),
      units(ToUnits(textToWrite)) {}

// A job without an element still runs its time and calls back. The pointer is not owned, so the
// element must outlive the job or be passed to RemoveWriter_Static() first.
void TextWriterWithAnimation::TextWriterSingle::Write(const std::string& shown) {
  if (uiText) uiText->text = shown;
}

// The flag and index are set before the callback, so a callback that ends this same job again does
// not run twice, and IsActive() is already false inside it.
void TextWriterWithAnimation::TextWriterSingle::Complete() {
  if (completed) return;
  completed = true;
  characterIndex = Length();
  if (onComplete) onComplete();
}

bool TextWriterWithAnimation::TextWriterSingle::Step(float deltaTime) {
  if (completed) return true;
  timer -= deltaTime;
  // One long frame can type several characters. At 0.1 s each, a first step of 0.25 s takes the
  // timer from -0.25 through -0.15 and -0.05 to 0.05, writing three. The remainder carries over,
  // so the pace does not depend on frame length. The timer starts at zero, so the first character
  // comes with the first step.
  while (timer <= 0.0f) {
    ++characterIndex;
    timer += timePerCharacter;
    // Stays within units, because AddWriter() lists no empty text and the loop returns at the last
    // unit.
    const size_t written = static_cast<size_t>(characterIndex);
    std::string shown = ToUtf8(units, 0, written);
    if (invisibleCharacters) shown += "<color=#00000000>" + ToUtf8(units, written, units.size()) + "</color>";
    Write(shown);
    if (characterIndex >= Length()) {
      Complete();
      return true;
    }
  }
  return false;
}

void TextWriterWithAnimation::TextWriterSingle::WriteAllAndDestroy() {
  Write(ToUtf8(units, 0, units.size()));
  Complete();
  // Comes last because the list may hold the last reference to this job; no member is touched
  // after it.
  if (instance) instance->RemoveWriter(uiText);
}

// ---- the service ----

void TextWriterWithAnimation::Created() {
  instance = this;
  // Jobs still listed are dropped without their callbacks.
  textWriterSingleList.clear();
}

void TextWriterWithAnimation::Destroyed() {
  // A newer service may have taken over the pointer by now, and it must stay registered.
  if (instance == this) instance = nullptr;
}

TextWriterWithAnimation::Job TextWriterWithAnimation::AddWriter_Static(engine::UIText* uiText,
                                                                       const std::string& textToWrite,
                                                                       float timePerCharacter,
                                                                       bool invisibleCharacters,
                                                                       bool removeWriterBeforeAdd,
                                                                       std::function<void()> onComplete) {
  // The caller gets a null job here and onComplete is not called.
  if (!instance) {
    engine::LogError("typewriter", "AddWriter", "no typewriter service in the scene; the text is not written");
    return nullptr;
  }
  // Two jobs left on one element would keep overwriting each other's text.
  if (removeWriterBeforeAdd) instance->RemoveWriter(uiText);
  return instance->AddWriter(uiText, textToWrite, timePerCharacter, invisibleCharacters, std::move(onComplete));
}

void TextWriterWithAnimation::RemoveWriter_Static(engine::UIText* uiText) {
  if (instance) instance->RemoveWriter(uiText);
}

TextWriterWithAnimation::Job TextWriterWithAnimation::AddWriter(engine::UIText* uiText,
                                                                const std::string& textToWrite,
                                                                float timePerCharacter, bool invisibleCharacters,
                                                                std::function<void()> onComplete) {
  auto job = std::make_shared<TextWriterSingle>(uiText, textToWrite, timePerCharacter, invisibleCharacters,
                                                std::move(onComplete));
  // The callback runs before the caller receives the job, and the job never enters the list.
  if (job->units.empty()) {
    // Nothing to type: the job is complete at once.
    job->Write("");
    job->Complete();
    return job;
  }
  textWriterSingleList.push_back(job);
  return job;
}

void TextWriterWithAnimation::RemoveWriter(engine::UIText* uiText) {
  std::erase_if(textWriterSingleList, [uiText](const Job& job) { return job->uiText == uiText; });
}

[[gnu::hot]] void TextWriterWithAnimation::Update(float deltaTime) {
  // A callback may add or remove jobs, this one included, so the walk finds
  // each job again by identity after its step. Jobs added meanwhile run in
  // this frame; none runs twice.
  std::vector<Job> stepped;
  for (size_t i = 0; i < textWriterSingleList.size();) {
    // A copy of the shared pointer, not a reference, keeps the job alive if its callback removes
    // it from the list during Step().
    const Job job = textWriterSingleList[i];
    if (std::find(stepped.begin(), stepped.end(), job) != stepped.end()) {
      ++i;
      continue;
    }
    stepped.push_back(job);
    const bool done = job->Step(deltaTime);
    // Step() may have changed the list, so neither the old index nor an earlier iterator can be
    // relied on. If B in A, B, C removes A while completing, B is found at 0 and erased, and the
    // walk goes on with C at 0.
    auto it = std::find(textWriterSingleList.begin(), textWriterSingleList.end(), job);
    if (it == textWriterSingleList.end()) {
      i = 0;  // removed by its callback; what moved before it was already stepped
      continue;
    }
    i = static_cast<size_t>(it - textWriterSingleList.begin());
    if (done)
      textWriterSingleList.erase(it);
    else
      ++i;
  }
}

}  // namespace gameplay
