// Draws the setup and loading pictures (400 x 140) and the program icon (32 x 32)
// as BMP files: a deep-water gradient with light shafts, swells and the title.
//   artwork <setup.bmp> <loading.bmp> <icon.bmp>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/setup_caption.h"

namespace {

// Paints three pictures in memory and writes each as a 24-bit BMP. Fontconfig supplies the font
// files, water() fills a whole picture, text() blends lettering over it, and write_bmp() stores
// the result. The order matters, because water() overwrites whatever was there. Colours stay
// floats, nominally 0 to 1, until write_bmp() turns them into bytes. Text that cannot be drawn
// does not stop the run; a wrong argument count exits with 2 and a failed write with 1.
struct Rgb {
  float r, g, b;
};

// Rows are stored top first. at() does not check its coordinates, while blend() drops pixels
// outside the picture, so shapes and glyphs may overlap the edges.
struct Picture {
  int width, height;
  std::vector<Rgb> pixels;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Rgb{0, 0, 0}) {}
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  void blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f) return;
    Rgb& p = at(x, y);
    a = std::min(1.0f, a);
    p = Rgb{p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
  }
};

Rgb mix(Rgb a, Rgb b, float t) {
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void water(Picture& p, Rgb top, Rgb bottom, float shaft_phase) {
  for (int y = 0; y < p.height; ++y) {
    // v runs from 0 in the top row to 1 in the bottom one, so the picture must be at least 2
    // pixels high, and likewise 2 wide for u.
    const float v = static_cast<float>(y) / static_cast<float>(p.height - 1);
    for (int x = 0; x < p.width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(p.width - 1);
      Rgb c = mix(top, bottom, std::pow(v, 0.8f));
      // Light shafts falling from the upper left, fading with depth.
      const float shaft = 0.5f + 0.5f * std::sin((u * 9.0f + v * 3.5f) + shaft_phase) *
                                     std::sin(u * 23.0f - v * 5.0f + shaft_phase * 0.7f);
      // shaft lies between 0 and 1, and the sixth power keeps only its peaks: 0.5 falls to about
      // 0.016. The light is at most 0.35 and reaches zero in the bottom row.
      const float light = std::pow(shaft, 6.0f) * (1.0f - v) * 0.35f;
      c = mix(c, Rgb{0.85f, 0.95f, 1.0f}, light);
      p.at(x, y) = c;
    }
  }
  // Swells: thin bright lines across the lower third.
  for (int k = 0; k < 5; ++k) {
    for (int x = 0; x < p.width; ++x) {
      const float fx = static_cast<float>(x);
      // At height 140 the swells are centred on rows 86.8 to 126, 9.8 apart, and sway 4 rows
      // either way.
      const float y = static_cast<float>(p.height) * (0.62f + 0.07f * static_cast<float>(k)) +
                      4.0f * std::sin(fx * 0.035f + static_cast<float>(k) * 1.3f + shaft_phase);
      for (int d = -2; d <= 2; ++d) {
        // Strength falls with distance and with k: the first swell has 0.28 at its centre and
        // 0.056 two rows off, the last 0.10 at its centre.
        const float a = (0.28f - 0.045f * static_cast<float>(k)) * (1.0f - std::fabs(static_cast<float>(d)) / 2.5f);
        p.blend(x, static_cast<int>(y) + d, Rgb{0.75f, 0.85f, 0.9f}, a);
      }
    }
  }
  // Rising bubbles.
  uint32_t seed = 12345u;
  for (int i = 0; i < 40; ++i) {
    // The fixed seed gives the same bubbles on every run. Unsigned arithmetic wraps by definition,
    // and the shift skips the low bits, which repeat soonest in such a generator.
    seed = seed * 1103515245u + 12345u;
    const int cx = static_cast<int>((seed >> 8) % static_cast<uint32_t>(p.width));
    seed = seed * 1103515245u + 12345u;
    const int cy = static_cast<int>((seed >> 8) % static_cast<uint32_t>(p.height));
    // The radius is 1, 2 or 3, so the rim ends at 3.8 at most and fits the box of 4 pixels each
    // way.
    const float r = 1.0f + static_cast<float>((seed >> 4) % 3);
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) {
        const float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
        if (d <= r + 0.8f) p.blend(x, y, Rgb{0.9f, 0.97f, 1.0f}, d > r - 0.8f ? 0.5f : 0.12f);
      }
  }
}

std::string find_font(const char* pattern_text) {
  std::string result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
  // Fontconfig requires both substitutions before a match. The match is the nearest font
  // installed, so it may be another family than the one asked for.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &res)) {
    FcChar8* file = nullptr;
    // The string belongs to the match, so it is copied before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      result = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}

// Draws text with its left edge at x and baseline at y; answers false without a font.
bool text(Picture& p, const std::string& font_file, int pixel_size, int x, int y, const std::string& s, Rgb colour,
          float glow) {
  FT_Library lib = nullptr;
  if (font_file.empty() || FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, font_file.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
  // The dark halo of the whole string goes down first; in a single pass, a letter's halo would
  // darken the letter before it.
  for (int pass = 0; pass < 2; ++pass) {
    int pen = x;
    for (const char ch : s) {
      // A glyph that fails to load is skipped without moving the pen.
      if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; ++row)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const float a = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0f;
          const int px = pen + g->bitmap_left + static_cast<int>(col);
          // bitmap_top counts upwards from the baseline while rows count down: with y 62 and a top
          // of 30, the glyph starts in row 32.
          const int py = y - g->bitmap_top + static_cast<int>(row);
          if (pass == 0) {
            for (int dy = -2; dy <= 2; ++dy)
              for (int dx = -2; dx <= 2; ++dx) p.blend(px + dx, py + dy, Rgb{0.02f, 0.08f, 0.16f}, a * glow);
          } else {
            p.blend(px, py, colour, a);
          }
        }
      // The advance is in 64ths of a pixel; the extra 1 widens the letter spacing.
      pen += static_cast<int>(g->advance.x >> 6) + 1;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

bool write_bmp(const char* path, const Picture& p) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16.
  const int row = (p.width * 3 + 3) & ~3;
  const uint32_t data = static_cast<uint32_t>(row * p.height);
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, uint32_t v) {
    // Writes the low byte first, as BMP requires, whatever the machine's own byte order.
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + data);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(p.width));
  // A positive height tells readers that the bottom row comes first, which the loop below must
  // match.
  put32(22, static_cast<uint32_t>(p.height));
  header[26] = 1;
  header[28] = 24;
  put32(34, data);
  put32(38, 2835);
  put32(42, 2835);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  // Starts as zeros, so any padding bytes at the end stay zero in each row.
  std::vector<uint8_t> line(static_cast<size_t>(row), 0);
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (int y = p.height - 1; y >= 0 && ok; --y) {  // bottom row first
    for (int x = 0; x < p.width; ++x) {
      const Rgb& c = p.pixels[static_cast<size_t>(y) * p.width + x];
      // BMP stores blue, green, red.
      line[static_cast<size_t>(x) * 3] = byte(c.b);
      line[static_cast<size_t>(x) * 3 + 1] = byte(c.g);
      line[static_cast<size_t>(x) * 3 + 2] = byte(c.r);
    }
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  // The close comes first so that it also happens after a failed write, and it can itself report
  // buffered data that did not reach the file.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: artwork <setup.bmp> <loading.bmp> <icon.bmp>\n");
    return 2;
  }
  const std::string bold = find_font("DejaVu Sans:bold");
  const std::string light = find_font("DejaVu Sans:light");

  Picture setup(400, 140);
  water(setup, Rgb{0.10f, 0.42f, 0.58f}, Rgb{0.01f, 0.05f, 0.14f}, 0.0f);
  text(setup, bold, 40, 22, 62, "SilverFathom", Rgb{0.92f, 0.95f, 0.98f}, 0.35f);
  // The caption falls back to the bold font when no light one was found.
  text(setup, light.empty() ? bold : light, 13, 26, 86, setup_caption::text(), Rgb{0.70f, 0.86f, 0.92f}, 0.3f);

  Picture loading(400, 140);
  water(loading, Rgb{0.16f, 0.30f, 0.52f}, Rgb{0.02f, 0.03f, 0.12f}, 1.7f);
  text(loading, bold, 40, 22, 62, "SilverFathom", Rgb{0.92f, 0.95f, 0.98f}, 0.35f);
  text(loading, light.empty() ? bold : light, 13, 26, 86, "descending ...", Rgb{1.0f, 0.93f, 0.45f}, 0.3f);

  Picture icon(32, 32);
  water(icon, Rgb{0.15f, 0.55f, 0.70f}, Rgb{0.02f, 0.10f, 0.22f}, 0.5f);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // 15.5 is the middle of columns 0 to 31. Pixels beyond that radius turn black, and the 2
      // pixels inside it form the pale rim.
      const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f);
      if (d > 15.5f)
        icon.at(x, y) = Rgb{0.0f, 0.0f, 0.0f};
      else if (d > 13.5f)
        icon.blend(x, y, Rgb{0.85f, 0.9f, 0.95f}, 0.9f);
    }
  text(icon, bold, 20, 9, 23, "S", Rgb{0.95f, 0.97f, 1.0f}, 0.4f);

  // Writing stops at the first failure, and pictures already written stay on disk.
  if (!write_bmp(argv[1], setup) || !write_bmp(argv[2], loading) || !write_bmp(argv[3], icon)) {
    std::fprintf(stderr, "artwork: cannot write the pictures\n");
    return 1;
  }
  return 0;
}
