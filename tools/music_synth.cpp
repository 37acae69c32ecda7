// Writes the show's music as a 16-bit stereo WAV file: kick and hat, a bass line,
// a pad on a four-chord progression and a lead in the second half, with sections
// every 8 bars, each with a turn of its own; the last section resolves and fades.
//   music_synth <out.wav>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/demo_timing.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t n) : left(n, 0.0f), right(n, 0.0f) {}
  void add(size_t i, float v, float pan) {  // pan -1 left .. 1 right
    if (i >= left.size()) return;
    left[i] += v * static_cast<float>(std::sqrt(0.5 * (1.0 - pan)));
    right[i] += v * static_cast<float>(std::sqrt(0.5 * (1.0 + pan)));
  }
};

uint32_t g_noise = 0x1234567u;
float noise() {
  g_noise = g_noise * 1664525u + 1013904223u;
  return static_cast<float>((g_noise >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

double midi_hz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
size_t at(double seconds) {
  return static_cast<size_t>(seconds * kRate);
}

int section_of(int bar) {
  return bar / demo_timing::BARS_PER_SECTION;
}

// Am, F, C, G: root and chord tones (MIDI notes).
const int kRoots[4] = {45, 41, 48, 43};
const int kChords[4][4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67}};

void kick(Stereo& out, double t0, float gain) {
  const size_t start = at(t0);
  double phase = 0.0;
  for (size_t i = 0; i < at(0.35); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 45.0 + 110.0 * std::exp(-t * 28.0);
    phase += 2.0 * kPi * f / kRate;
    const double env = std::exp(-t * 9.0);
    out.add(start + i, static_cast<float>(std::sin(phase) * env) * gain, 0.0f);
  }
}

void hat(Stereo& out, double t0, float gain, float pan) {
  const size_t start = at(t0);
  float prev = 0.0f;
  for (size_t i = 0; i < at(0.06); ++i) {
    const float n = noise();
    const float hp = n - prev;  // crude high pass
    prev = n;
    const float env = static_cast<float>(std::exp(-static_cast<double>(i) / kRate * 70.0));
    out.add(start + i, hp * env * gain, pan);
  }
}

void clap(Stereo& out, double t0, float gain) {
  const size_t start = at(t0);
  float low = 0.0f;
  for (size_t i = 0; i < at(0.2); ++i) {
    const double t = static_cast<double>(i) / kRate;
    low += 0.35f * (noise() - low);
    const double env = std::exp(-t * 22.0) * (t < 0.01 ? 0.6 : 1.0);
    out.add(start + i, low * static_cast<float>(env) * gain, 0.1f);
  }
}

// A saw through a one-pole low pass with an attack-decay-release envelope.
void saw_note(Stereo& out, double t0, double length, double hz, float gain, float pan, double cutoff, double attack,
              double release, double detune) {
  const size_t start = at(t0);
  const size_t n = at(length + release);
  double phase = 0.0;
  double low = 0.0;
  const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += hz * detune / kRate;
    phase -= std::floor(phase);
    const double saw = 2.0 * phase - 1.0;
    low += a * (saw - low);
    double env = std::min(1.0, t / attack);
    if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
    out.add(start + i, static_cast<float>(low * env) * gain, pan);
  }
}

void lead_note(Stereo& out, double t0, double length, double hz, float gain) {
  const size_t start = at(t0);
  const size_t n = at(length + 0.3);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double vibrato = 1.0 + 0.004 * std::sin(2.0 * kPi * 5.5 * t) * std::min(1.0, t * 2.0);
    phase += hz * vibrato / kRate;
    phase -= std::floor(phase);
    const double tri = 4.0 * std::fabs(phase - 0.5) - 1.0;
    const double square = phase < 0.5 ? 1.0 : -1.0;
    double env = std::min(1.0, t / 0.01) * (0.65 + 0.35 * std::exp(-t * 6.0));
    if (t > length) env *= std::max(0.0, 1.0 - (t - length) / 0.3);
    const float v = static_cast<float>((0.75 * tri + 0.25 * square) * env) * gain;
    out.add(start + i, v, -0.25f);
    // A dotted-eighth echo on the other side.
    out.add(start + i + at(0.375), v * 0.35f, 0.45f);
  }
}

// The lead's melody: one phrase of eight quarter notes per bar pair, in A minor.
const int kMelody[16] = {76, 74, 72, 69, 72, 74, 76, 79, 77, 76, 74, 72, 74, 72, 71, 67};

// The breakdown's line, one long note a chord: E, F, E, D.
const int kLongLine[4] = {76, 77, 76, 74};

enum class Bass { kNone, kEighths, kOctaves, kMachine, kHeld };
enum class Lead { kNone, kMelody, kHigh, kDouble, kLong, kResolve };

// What plays in a section.
struct Mix {
  float pad_gain;
  double cutoff;  // of the pad's low pass
  bool stabs;     // the pad in short off-beat chords instead of held ones
  bool kick;
  bool hat;    // off-beat eighths
  bool hat16;  // quiet sixteenths between them
  bool clap;   // on beats 2 and 4
  Bass bass;
  Lead lead;
};

// Intro, build, main, the 3D sections (each with its own turn: a mechanical
// pulse, the lead's entry, a breakdown, a lift), the climax and the outro.
const Mix kMix[] = {
    {0.02f, 500.0, false, false, false, false, false, Bass::kNone, Lead::kNone},     // dawn: swells in
    {0.05f, 1800.0, false, true, true, false, false, Bass::kEighths, Lead::kNone},   // pulse
    {0.05f, 1800.0, false, true, true, true, false, Bass::kEighths, Lead::kNone},    // gallery
    {0.05f, 2000.0, false, true, true, true, true, Bass::kEighths, Lead::kNone},     // orbit
    {0.06f, 2200.0, true, true, true, true, true, Bass::kMachine, Lead::kNone},      // machine
    {0.05f, 2000.0, false, true, true, true, false, Bass::kEighths, Lead::kMelody},  // sparks: the lead
    {0.06f, 700.0, false, false, false, false, false, Bass::kHeld, Lead::kLong},     // hall: breakdown
    {0.05f, 1200.0, false, true, true, true, true, Bass::kOctaves, Lead::kHigh},     // flight: the lift
    {0.05f, 2600.0, false, true, true, true, true, Bass::kOctaves, Lead::kDouble},   // mosaic: climax
    {0.06f, 1800.0, false, true, false, false, false, Bass::kHeld, Lead::kResolve},  // dusk: resolves
};
static_assert(sizeof(kMix) / sizeof(kMix[0]) == demo_timing::SECTION_COUNT, "one mix a section");

void compose(Stereo& out) {
  using namespace demo_timing;
  const double beat = SECONDS_PER_BEAT;
  constexpr int kHall = 6;
  constexpr int kFlight = 7;
  constexpr int kDusk = SECTION_COUNT - 1;
  for (int bar = 0; bar < BAR_COUNT; ++bar) {
    const int section = section_of(bar);
    const Mix& mix = kMix[section];
    const int in_bar = bar % BARS_PER_SECTION;
    const int chord = bar % 4;
    const bool last_bar = bar == BAR_COUNT - 1;
    const int root = last_bar ? kRoots[0] : kRoots[chord];
    const int* tones = last_bar ? kChords[0] : kChords[chord];
    const double t_bar = bar * SECONDS_PER_BAR;
    const double in_section = static_cast<double>(in_bar) / BARS_PER_SECTION;

    // Pad: every section; it swells in over the intro, opens up through the
    // breakdown and the lift, and carries the outro.
    float pad_gain = mix.pad_gain;
    double cutoff = mix.cutoff;
    if (section == 0) {
      pad_gain += 0.04f * static_cast<float>(in_section);
      cutoff += 1500.0 * in_section;
    }
    if (section == kHall || section == kFlight) cutoff += 1600.0 * in_section;
    const double pad_len = last_bar ? SECONDS_PER_BAR + TAIL_SECONDS - 0.8 : SECONDS_PER_BAR;
    for (int v = 0; v < 4; ++v) {
      const float pan = -0.6f + 0.4f * static_cast<float>(v);
      if (mix.stabs) {
        for (int b = 0; b < BEATS_PER_BAR; ++b) {
          const double t = t_bar + (b + 0.5) * beat;
          saw_note(out, t, beat * 0.2, midi_hz(tones[v]), pad_gain * 1.4f, pan, cutoff, 0.005, 0.12, 0.997);
          saw_note(out, t, beat * 0.2, midi_hz(tones[v]), pad_gain * 1.4f, -pan, cutoff, 0.005, 0.12, 1.004);
        }
        // A low bed under the stabs.
        saw_note(out, t_bar, SECONDS_PER_BAR, midi_hz(tones[v]), pad_gain * 0.35f, pan, 900.0, 0.35, 0.8, 1.0);
      } else {
        saw_note(out, t_bar, pad_len, midi_hz(tones[v]), pad_gain, pan, cutoff, 0.35, 0.8, 0.997);
        saw_note(out, t_bar, pad_len, midi_hz(tones[v]), pad_gain, -pan, cutoff, 0.35, 0.8, 1.004);
      }
    }

    // Drums. The outro keeps a soft pulse for half its length; the breakdown rests
    // and builds back in its last two bars, ending on a run of kicks.
    const bool outro_pulse = section == kDusk && in_bar < 4;
    const bool hall_build = section == kHall && in_bar >= 6;
    for (int b = 0; b < BEATS_PER_BAR; ++b) {
      const double t = t_bar + b * beat;
      if ((mix.kick && section != kDusk) || outro_pulse) kick(out, t, section == kDusk ? 0.5f : 0.9f);
      if (mix.hat && section != kDusk) hat(out, t + beat * 0.5, 0.16f, 0.3f);
      if (mix.hat16) hat(out, t + beat * 0.25, 0.06f, -0.3f);
      if (mix.clap && (b == 1 || b == 3)) clap(out, t, 0.35f);
      if (section == 0 && bar >= 4) hat(out, t + beat * 0.5, 0.04f * static_cast<float>(bar - 3), 0.3f);
      if (hall_build) {
        const float rise = static_cast<float>((in_bar - 6) * BEATS_PER_BAR + b + 1) / (2.0f * BEATS_PER_BAR);
        hat(out, t + beat * 0.5, 0.16f * rise, 0.3f);
        if (in_bar == 7) {
          kick(out, t, 0.5f + 0.4f * rise);
          if (b >= 2) kick(out, t + beat * 0.5, 0.5f + 0.4f * rise);
          if (b == 3) clap(out, t + beat * 0.5, 0.3f);
        }
      }
    }

    // Bass: eighth notes on the root, octave jumps in the lift and climax, a
    // sixteenth pulse on root and fifth in the machine, long roots when it rests.
    switch (mix.bass) {
      case Bass::kNone:
        break;
      case Bass::kEighths:
      case Bass::kOctaves:
        for (int e = 0; e < 8; ++e) {
          const int note = root - 12 + ((mix.bass == Bass::kOctaves && e % 2 == 1) ? 12 : 0);
          saw_note(out, t_bar + e * beat * 0.5, beat * 0.4, midi_hz(note), 0.16f, 0.0f, 420.0, 0.005, 0.05, 1.0);
        }
        break;
      case Bass::kMachine:
        for (int s = 0; s < 16; ++s) {
          if (s % 4 == 3) continue;  // a gap before each beat
          const int note = root - 12 + (s % 8 == 6 ? 7 : 0);
          const float accent = s % 4 == 0 ? 0.17f : 0.11f;
          saw_note(out, t_bar + s * beat * 0.25, beat * 0.18, midi_hz(note), accent, 0.0f, 520.0, 0.003, 0.03, 1.0);
        }
        break;
      case Bass::kHeld:
        if (section != kDusk || in_bar < 4)
          saw_note(out, t_bar, SECONDS_PER_BAR * 0.9, midi_hz(root - 12), 0.14f, 0.0f, 300.0, 0.05, 0.4, 1.0);
        break;
    }

    // Lead: from the second half on; long notes in the breakdown, an octave up in
    // the lift, doubled in the climax; it lands on A in the outro.
    const int phrase = (bar % 2) * 8;
    switch (mix.lead) {
      case Lead::kNone:
        break;
      case Lead::kMelody:
      case Lead::kHigh:
      case Lead::kDouble:
        for (int q = 0; q < 4; ++q) {
          const int note = kMelody[phrase + q * 2 + (bar / 2) % 2];
          const double t = t_bar + q * beat;
          const double len = beat * (q == 3 ? 0.9 : 0.7);
          if (mix.lead == Lead::kDouble) {
            lead_note(out, t, len, midi_hz(note + 12), 0.07f);
            lead_note(out, t, len, midi_hz(note), 0.05f);
          } else {
            lead_note(out, t, len, midi_hz(note + (mix.lead == Lead::kHigh ? 12 : 0)), 0.09f);
          }
        }
        break;
      case Lead::kLong:
        if (in_bar < 6) lead_note(out, t_bar, SECONDS_PER_BAR * 0.85, midi_hz(kLongLine[chord]), 0.07f);
        break;
      case Lead::kResolve:
        if (in_bar < 6) {
          for (int q = 0; q < 4; q += 2)
            lead_note(out, t_bar + q * beat, beat * 1.8, midi_hz(kMelody[phrase + q] - 12), 0.08f);
        } else if (in_bar == 6) {
          lead_note(out, t_bar, SECONDS_PER_BAR * 2 - 0.2, midi_hz(69), 0.08f);
        }
        break;
    }
  }
}

bool write_wav(const char* path, const Stereo& s) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const uint32_t frames = static_cast<uint32_t>(s.left.size());
  const uint32_t data_bytes = frames * 4;
  auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data_bytes);
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<int16_t>(std::lround(std::clamp(s.left[i], -1.0f, 1.0f) * 32767.0f));
    pcm[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(s.right[i], -1.0f, 1.0f) * 32767.0f));
  }
  const bool ok = std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), f) == pcm.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: music_synth <out.wav>\n");
    return 2;
  }
  Stereo out(at(demo_timing::SHOW_SECONDS + demo_timing::TAIL_SECONDS));
  compose(out);
  // Soft limiter, then the fade over the last section.
  float peak = 0.0f;
  for (size_t i = 0; i < out.left.size(); ++i) peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
  const float norm = peak > 0.0f ? 0.89f / peak : 1.0f;
  const double fade_start = demo_timing::SHOW_SECONDS - 4 * demo_timing::SECONDS_PER_BAR;
  const double end = demo_timing::SHOW_SECONDS + demo_timing::TAIL_SECONDS;
  for (size_t i = 0; i < out.left.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fade = t < fade_start ? 1.0 : std::max(0.0, (end - t) / (end - fade_start));
    const float g = norm * static_cast<float>(fade * fade);
    out.left[i] = std::tanh(out.left[i] * g * 1.1f);
    out.right[i] = std::tanh(out.right[i] * g * 1.1f);
  }
  if (!write_wav(argv[1], out)) {
    std::fprintf(stderr, "music_synth: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
