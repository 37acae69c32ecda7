// Writes the show's music as a 16-bit stereo WAV file: kick and hat, a bass line,
// a pad on a four-chord progression and a lead in the second half, with sections
// every 8 bars; the last section resolves and fades.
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

// Section of a bar: 0 intro, 1 build, 2 main, 3 lead, 4 climax, 5 outro.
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

void compose(Stereo& out) {
  using namespace demo_timing;
  const double beat = SECONDS_PER_BEAT;
  for (int bar = 0; bar < BAR_COUNT; ++bar) {
    const int section = section_of(bar);
    const int chord = bar % 4;
    const bool last_bar = bar == BAR_COUNT - 1;
    const int root = last_bar ? kRoots[0] : kRoots[chord];
    const int* tones = last_bar ? kChords[0] : kChords[chord];
    const double t_bar = bar * SECONDS_PER_BAR;
    const double in_section = static_cast<double>(bar % BARS_PER_SECTION) / BARS_PER_SECTION;

    // Pad: every section; it swells in over the intro and carries the outro.
    float pad_gain = 0.05f;
    if (section == 0) pad_gain = 0.02f + 0.04f * static_cast<float>(in_section);
    if (section == 5) pad_gain = 0.06f;
    const double pad_len = last_bar ? SECONDS_PER_BAR + TAIL_SECONDS - 0.8 : SECONDS_PER_BAR;
    const double cutoff = section == 0 ? 500.0 + 1500.0 * in_section : (section == 4 ? 2600.0 : 1800.0);
    for (int v = 0; v < 4; ++v) {
      const float pan = -0.6f + 0.4f * static_cast<float>(v);
      saw_note(out, t_bar, pad_len, midi_hz(tones[v]), pad_gain, pan, cutoff, 0.35, 0.8, 0.997);
      saw_note(out, t_bar, pad_len, midi_hz(tones[v]), pad_gain, -pan, cutoff, 0.35, 0.8, 1.004);
    }

    // Drums from the build to the climax; the outro keeps a soft pulse for half its length.
    const bool drums = section >= 1 && (section < 5 || bar % BARS_PER_SECTION < 4);
    for (int b = 0; b < BEATS_PER_BAR; ++b) {
      const double t = t_bar + b * beat;
      if (drums) kick(out, t, section == 5 ? 0.5f : 0.9f);
      if (section >= 1 && section < 5) hat(out, t + beat * 0.5, 0.16f, 0.3f);
      if (section >= 3 && section < 5) hat(out, t + beat * 0.25, 0.06f, -0.3f);
      if (section == 0 && bar >= 4) hat(out, t + beat * 0.5, 0.04f * static_cast<float>(bar - 3), 0.3f);
      if (section == 4 && (b == 1 || b == 3)) clap(out, t, 0.35f);
    }

    // Bass: eighth notes on the root from the build on, octave jumps in the climax.
    if (section >= 1 && section < 5) {
      for (int e = 0; e < 8; ++e) {
        const int note = root - 12 + ((section == 4 && e % 2 == 1) ? 12 : 0);
        saw_note(out, t_bar + e * beat * 0.5, beat * 0.4, midi_hz(note), 0.16f, 0.0f, 420.0, 0.005, 0.05, 1.0);
      }
    } else if (section == 5 && bar % BARS_PER_SECTION < 4) {
      saw_note(out, t_bar, SECONDS_PER_BAR * 0.9, midi_hz(root - 12), 0.14f, 0.0f, 300.0, 0.05, 0.4, 1.0);
    }

    // Lead: in the second half; an octave up in the climax; it lands on A in the outro.
    if (section >= 3) {
      const int phrase = (bar % 2) * 8;
      const int octave = section == 4 ? 12 : 0;
      if (section == 5) {
        if (bar % BARS_PER_SECTION < 6) {
          for (int q = 0; q < 4; q += 2)
            lead_note(out, t_bar + q * beat, beat * 1.8, midi_hz(kMelody[phrase + q] - 12), 0.08f);
        } else if (bar % BARS_PER_SECTION == 6) {
          lead_note(out, t_bar, SECONDS_PER_BAR * 2 - 0.2, midi_hz(69), 0.08f);
        }
      } else {
        for (int q = 0; q < 4; ++q)
          lead_note(out, t_bar + q * beat, beat * (q == 3 ? 0.9 : 0.7),
                    midi_hz(kMelody[phrase + q * 2 + (bar / 2) % 2] + octave), 0.09f);
      }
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
