// soundgen: writes every sound clip of the game as <name>.wav into the
// folder given on the command line (the build runs it). Effects are short
// one-shots; music, ambience, rain, refuel and engine are seamless loops.
// Mono, 16 bit, 22.05 kHz; the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "tools/soundgen/synth.h"

namespace soundgen {
namespace {

// Instruments.
const NoteShape kPluck{{{1, 1.0, 0.45}, {2, 0.45, 0.25}, {3, 0.2, 0.15}, {4, 0.08, 0.1}}, 0.004, 0.06};
const NoteShape kLead{{{1, 1.0, 0.9}, {2, 0.3, 0.5}, {3, 0.12, 0.3}}, 0.01, 0.08, 5.0, 0.003};
const NoteShape kBell{{{1, 1.0, 0.7}, {2, 0.35, 0.45}, {2.76, 0.25, 0.3}, {5.4, 0.1, 0.15}}, 0.002, 0.08};
const NoteShape kPad{{{1, 1.0, 12.0}, {1.003, 0.6, 12.0}, {2, 0.25, 6.0}, {3, 0.08, 4.0}}, 0.35, 0.6};
const NoteShape kBass{{{1, 1.0, 0.6}, {2, 0.35, 0.35}, {3, 0.12, 0.2}}, 0.008, 0.08};
const NoteShape kCoin{{{1, 1.0, 0.18}, {2.32, 0.5, 0.1}, {4.25, 0.25, 0.06}}, 0.001, 0.02};

void Chord(Clip& clip, double at, double seconds, std::initializer_list<int> notes, const NoteShape& shape,
           double gain) {
  for (int n : notes) clip.Mix(at, Note(Hz(n), seconds, shape), gain);
}

// ---- Effects -------------------------------------------------------------

Clip ButtonClick() {
  Clip c(0.12, false);
  c.Mix(0.0, Glide(1500, 850, 0.06, 0.001, 0.012));
  Rng rng(11);
  c.Mix(0.0, NoiseBurst(0.012, 0.003, Biquad::BandPass(3000, 1.0), rng), 0.5);
  c.Finish(0.55);
  return c;
}

Clip Victory() {
  Clip c(2.0, false);
  const int rise[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) c.Mix(0.11 * i, Note(Hz(rise[i]), 0.5, kPluck), 0.8);
  Chord(c, 0.45, 1.55, {60, 64, 67, 72}, kPad, 0.3);
  Chord(c, 0.45, 1.5, {72, 76, 79, 84}, kBell, 0.35);
  c.Finish(0.7);
  return c;
}

Clip Loss() {
  Clip c(2.0, false);
  const int fall[] = {76, 72, 69};  // E5 C5 A4
  for (int i = 0; i < 3; ++i) c.Mix(0.22 * i, Note(Hz(fall[i]), 0.6, kLead), 0.7);
  Chord(c, 0.66, 1.34, {57, 60, 64}, kPad, 0.4);  // A minor, low and soft
  c.Mix(0.66, Note(Hz(45), 1.3, kBass), 0.5);
  c.Finish(0.65);
  return c;
}

Clip Gas() {
  Clip c(0.8, false);
  c.Mix(0.0, Glide(150, 80, 0.12, 0.002, 0.05));                 // the nozzle's clunk
  c.Mix(0.0, Note(1900, 0.08, {{{1, 1.0, 0.02}}, 0.001, 0.02}), 0.15);  // metal on metal
  Rng rng(23);
  Samples hiss = WhiteNoise(SampleCount(0.7), rng);
  Biquad band = Biquad::BandPass(2600, 0.8);
  for (size_t i = 0; i < hiss.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.12) * (0.5 + 0.5 * std::cos(kPi * t / 0.7));
    hiss[i] = band.Run(hiss[i]) * static_cast<float>(env);
  }
  c.Mix(0.06, hiss, 0.9);
  c.Finish(0.6);
  return c;
}

Clip Popup() {
  Clip c(0.5, false);
  c.Mix(0.0, Note(Hz(83), 0.4, kBell), 0.8);   // B5
  c.Mix(0.09, Note(Hz(88), 0.4, kBell), 0.8);  // E6
  c.Finish(0.55);
  return c;
}

Clip CoinsFalling() {
  Clip c(1.5, false);
  Rng rng(37);
  double at = 0.0;
  for (int i = 0; i < 14 && at < 1.2; ++i) {
    const double level = 1.0 - 0.05 * i;
    c.Mix(at, Note(rng.Range(2200, 3300), rng.Range(0.15, 0.28), kCoin), level * rng.Range(0.6, 1.0));
    at += rng.Range(0.04, 0.13);
  }
  c.Finish(0.6);
  return c;
}

Clip Reward() {
  Clip c(2.0, false);
  const int rise[] = {79, 83, 86, 91};  // G5 B5 D6 G6
  for (int i = 0; i < 4; ++i) c.Mix(0.08 * i, Note(Hz(rise[i]), 0.5, kBell), 0.7);
  Chord(c, 0.3, 1.7, {67, 71, 74, 79}, kPad, 0.3);
  Rng rng(41);
  const int sparkle[] = {91, 93, 95, 98, 100};  // G major pentatonic, high
  for (int i = 0; i < 10; ++i)
    c.Mix(rng.Range(0.35, 1.4), Note(Hz(sparkle[static_cast<int>(rng.Uniform() * 5)]), 0.25, kBell), 0.2);
  c.Finish(0.7);
  return c;
}

// ---- Loops ---------------------------------------------------------------

// Liquid running into the tank: a low rush, bubbles and the pump's hum.
Clip Refuel() {
  Clip c(2.0, true);
  Rng rng(53);
  Samples rush = PeriodicNoise(c.samples.size(), Biquad::LowPass(900, 0.7), rng);
  c.Mix(0.0, rush, 0.8);
  c.Shape([](double t) { return 0.8 + 0.2 * std::sin(kTwoPi * 4.0 * t); });  // 8 swells a loop
  for (int i = 0; i < 16; ++i) {
    const double f = rng.Range(280, 520);
    c.Mix(rng.Range(0.0, 2.0), Glide(f, f * rng.Range(1.6, 2.2), rng.Range(0.03, 0.06), 0.003, 0.03), 0.5);
  }
  for (int h = 1; h <= 4; ++h) c.Mix(0.0, Note(50.0 * h, 2.0, {{{1, 1.0, 1e9}}, 0.0, 0.0}), 0.12 / h);
  c.Finish(0.5);
  return c;
}

// A diesel's low hum with the chug of its firing strokes, meant to be
// played from 0.6x (idle) to 2x (full revs).
Clip Engine() {
  Clip c(1.0, true);
  const double f0 = 60.0;  // whole cycles in the loop: every harmonic loops too
  Rng rng(61);
  for (int h = 1; h <= 14; ++h) {
    const double phase = rng.Range(0.0, kTwoPi);
    const double level = 1.0 / std::pow(h, 0.9) * (h >= 2 && h <= 4 ? 1.4 : 1.0);
    Samples s(c.samples.size());
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<float>(level * std::sin(kTwoPi * f0 * h * static_cast<double>(i) / kRate + phase));
    c.Mix(0.0, s);
  }
  // Half-speed rumble: a four-stroke fires each cylinder every other turn.
  c.Shape([f0](double t) { return 1.0 + 0.2 * std::sin(kTwoPi * f0 / 2.0 * t); });
  Samples rasp = PeriodicNoise(c.samples.size(), Biquad::LowPass(500, 0.7), rng);
  for (size_t i = 0; i < rasp.size(); ++i) {
    const double pulse = std::pow(std::abs(std::sin(kPi * f0 * static_cast<double>(i) / kRate)), 6.0);
    rasp[i] *= static_cast<float>(pulse);
  }
  c.Mix(0.0, rasp, 2.5);
  c.Finish(0.4);  // a steady drone: kept below the music
  return c;
}

// Wind over open country with a few birds.
Clip Ambience() {
  Clip c(12.0, true);
  Rng rng(71);
  Samples low = PeriodicNoise(c.samples.size(), Biquad::LowPass(450, 0.7), rng);
  Samples whistle = PeriodicNoise(c.samples.size(), Biquad::BandPass(1100, 2.0), rng);
  c.Mix(0.0, low);
  c.Mix(0.0, whistle, 0.5);
  // Gusts: slow swells with whole cycles in the loop.
  c.Shape([](double t) { return 0.6 + 0.25 * std::sin(kTwoPi * t / 12.0) + 0.15 * std::sin(kTwoPi * 3.0 * t / 12.0 + 1.0); });
  for (int bird = 0; bird < 6; ++bird) {
    double at = rng.Range(0.0, 12.0);
    const double base = rng.Range(2600, 3600);
    const int syllables = 2 + static_cast<int>(rng.Uniform() * 3);
    for (int s = 0; s < syllables; ++s) {
      const bool up = rng.Uniform() < 0.5;
      const double from = up ? base : base * 1.35;
      c.Mix(at, Glide(from, up ? base * 1.35 : base, rng.Range(0.05, 0.09), 0.008, 0.05), 0.12);
      at += rng.Range(0.09, 0.16);
    }
  }
  c.Finish(0.35);
  return c;
}

Clip Rain() {
  Clip c(6.0, true);
  Rng rng(83);
  Samples hiss = PeriodicNoise(c.samples.size(), Biquad::BandPass(2500, 0.5), rng);
  Samples body = PeriodicNoise(c.samples.size(), Biquad::LowPass(600, 0.7), rng);
  c.Mix(0.0, hiss);
  c.Mix(0.0, body, 0.6);
  c.Shape([](double t) { return 0.9 + 0.1 * std::sin(kTwoPi * 2.0 * t / 6.0); });
  for (int i = 0; i < 140; ++i)
    c.Mix(rng.Range(0.0, 6.0), Note(rng.Range(1200, 3500), 0.04, {{{1, 1.0, rng.Range(0.008, 0.02)}}, 0.001, 0.01}),
          rng.Range(0.1, 0.35));
  c.Finish(0.4);
  return c;
}

// ---- Music -----------------------------------------------------------------

struct Bar {
  int root;                  // bass note
  std::vector<int> chord;    // pad notes
};

// Calm menu tune, 96 BPM, four bars of C, Am, F, G: pad, bass and an arpeggio.
Clip MenuMusic() {
  const double beat = 60.0 / 96.0;
  const std::vector<Bar> bars = {{48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}};
  Clip c(beat * 4 * static_cast<double>(bars.size()), true);
  const int pattern[] = {0, 1, 2, 1, 0, 2, 1, 2};
  for (size_t b = 0; b < bars.size(); ++b) {
    const double start = beat * 4 * static_cast<double>(b);
    for (int n : bars[b].chord) c.Mix(start, Note(Hz(n), beat * 4 + 0.4, kPad), 0.22);
    c.Mix(start, Note(Hz(bars[b].root), beat * 1.8, kBass), 0.5);
    c.Mix(start + beat * 2, Note(Hz(bars[b].root), beat * 1.8, kBass), 0.4);
    for (int e = 0; e < 8; ++e)
      c.Mix(start + beat * 0.5 * e, Note(Hz(bars[b].chord[pattern[e]] + 12), beat * 1.2, kPluck), 0.22);
  }
  c.Finish(0.45);
  return c;
}

// Driving tune, 120 BPM, eight bars of Am, F, C, G: drums, bass, pad and a melody.
Clip GameplayMusic() {
  const double beat = 0.5;
  const std::vector<Bar> bars = {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};
  const int barCount = 8;
  Clip c(beat * 4 * barCount, true);
  Rng rng(97);
  const Samples kick = Glide(110, 45, 0.25, 0.002, 0.12);
  Samples snare = NoiseBurst(0.18, 0.05, Biquad::BandPass(1800, 0.7), rng);
  const Samples snareBody = Glide(200, 160, 0.1, 0.002, 0.04);
  for (size_t i = 0; i < snareBody.size(); ++i) snare[i] += 0.6f * snareBody[i];
  const Samples hat = NoiseBurst(0.05, 0.012, Biquad::BandPass(7000, 0.8), rng);

  for (int b = 0; b < barCount; ++b) {
    const Bar& bar = bars[static_cast<size_t>(b % 4)];
    const double start = beat * 4 * b;
    for (int n : bar.chord) c.Mix(start, Note(Hz(n), beat * 4 + 0.3, kPad), 0.12);
    for (int e = 0; e < 8; ++e) {
      const double at = start + beat * 0.5 * e;
      c.Mix(at, Note(Hz(bar.root + (e % 4 == 3 ? 12 : 0)), beat * 0.45, kBass), 0.45);
      c.Mix(at, hat, e % 2 ? 0.12 : 0.18);
    }
    c.Mix(start, kick, 0.8);
    c.Mix(start + beat * 2, kick, 0.8);
    c.Mix(start + beat, snare, 0.35);
    c.Mix(start + beat * 3, snare, 0.35);
  }
  // Melody in A minor: {beat, note, beats long}.
  struct Tone {
    double at;
    int note;
    double length;
  };
  const Tone melody[] = {
      {0, 76, 1},    {1, 72, 0.5},  {1.5, 74, 0.5}, {2, 76, 1.5},  {4, 77, 1},    {5, 76, 0.5},  {5.5, 72, 0.5},
      {6, 69, 2},    {8, 67, 0.5},  {8.5, 69, 0.5}, {9, 72, 1},    {10, 76, 1},   {11, 74, 1},   {12, 74, 1.5},
      {13.5, 71, 0.5}, {14, 67, 2}, {16, 81, 1},    {17, 79, 0.5}, {17.5, 76, 0.5}, {18, 74, 1}, {19, 76, 1},
      {20, 72, 1},   {21, 69, 1},   {22, 72, 0.5},  {22.5, 74, 0.5}, {23, 77, 1}, {24, 76, 1.5},  {25.5, 79, 0.5},
      {26, 76, 1},   {27, 72, 1},   {28, 74, 1},    {29, 71, 1},   {30, 74, 0.5}, {30.5, 76, 1.5},
  };
  for (const Tone& t : melody) c.Mix(t.at * beat, Note(Hz(t.note), t.length * beat + 0.15, kLead), 0.3);
  c.Finish(0.45);
  return c;
}

struct ClipRecipe {
  const char* name;
  std::function<Clip()> make;
};

const std::vector<ClipRecipe>& Recipes() {
  static const std::vector<ClipRecipe> recipes = {
      {"button_click", ButtonClick}, {"victory", Victory},   {"loss", Loss},
      {"gas", Gas},                  {"refuel", Refuel},     {"popup", Popup},
      {"coins_falling", CoinsFalling}, {"reward", Reward},   {"menu_music", MenuMusic},
      {"gameplay_music", GameplayMusic}, {"ambience", Ambience}, {"rain", Rain},
      {"engine", Engine},
  };
  return recipes;
}

}  // namespace
}  // namespace soundgen

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const auto& recipe : soundgen::Recipes()) {
    const auto path = folder / (std::string(recipe.name) + ".wav");
    if (!soundgen::WriteWav(path, recipe.make().samples)) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
