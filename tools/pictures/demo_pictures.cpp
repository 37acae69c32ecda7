/*
 * Computes each picture from formulas or bitmap text and hands the samples to an encoder. The PNG
 * and JPEG pictures are painted on a float canvas and converted to bytes at the end, while the
 * JPEG-2000 ones fill integer planes directly. Title and credits share one path: find the largest
 * scale that fits, draw the letters on a clear canvas, put a glow under them and encode with
 * alpha. No state is kept between calls.
 */
#include "tools/pictures/demo_pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/pictures/canvas.h"
#include "tools/pictures/picture_encoders.h"

namespace pictures {

namespace {

constexpr float kTau = 6.28318530718f;

// The clamp on t keeps the result between the two colours even when a caller's t runs past either
// end.
RgbaC mix(const RgbaC& a, const RgbaC& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return RgbaC{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The alpha flag sets both the colour type and the channel count; the two must agree, as the PNG
// encoder derives the row length from the colour type.
std::vector<uint8_t> encode_canvas_png(const CanvasC& canvas, bool alpha) {
  PngPictureC picture;
  picture.width = canvas.width();
  picture.height = canvas.height();
  picture.colour_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  picture.samples = canvas.to_bytes(alpha ? 4 : 3);
  return encode_png(picture);
}

// Glow under the drawn shapes: the blurred alpha in the glow colour, then the canvas itself.
CanvasC with_glow(const CanvasC& shapes, int radius, const RgbaC& glow) {
  CanvasC out(shapes.width(), shapes.height(), RgbaC{0, 0, 0, 0});
  const std::vector<float> halo = shapes.blurred_alpha(radius);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      // The gain of 2.5 makes up for the thinning by the blur: a halo of 0.4 or more already gives
      // the full glow colour. The glow goes in first, since each blend lands on top of what is
      // there.
      out.blend(x, y, glow, std::min(1.0f, halo[static_cast<size_t>(y) * out.width() + x] * 2.5f));
      out.blend(x, y, shapes.at(x, y));
    }
  return out;
}

}  // namespace

std::vector<uint8_t> demo_gradient_png(int width, int height) {
  CanvasC canvas(width, height);
  const RgbaC top{0.02f, 0.03f, 0.15f, 1.0f}, middle{0.35f, 0.12f, 0.45f, 1.0f}, low{0.95f, 0.45f, 0.2f, 1.0f};
  for (int y = 0; y < canvas.height(); ++y) {
    // The last row reaches exactly t = 1; a single row would divide by zero and takes the top
    // colour instead.
    const float t = canvas.height() > 1 ? static_cast<float>(y) / static_cast<float>(canvas.height() - 1) : 0.0f;
    // Both branches give the middle colour at t = 0.6, so there is no visible step; t = 0.3 is
    // halfway from top to middle.
    const RgbaC row = t < 0.6f ? mix(top, middle, t / 0.6f) : mix(middle, low, (t - 0.6f) / 0.4f);
    for (int x = 0; x < canvas.width(); ++x) canvas.at(x, y) = row;
  }
  return encode_canvas_png(canvas, false);
}

std::vector<uint8_t> demo_plasma_jpeg(int width, int height, float phase) {
  CanvasC canvas(width, height);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const float u = static_cast<float>(x) / 32.0f, v = static_cast<float>(y) / 32.0f;
      // Phase pushes the first two waves in opposite directions and moves the round one twice as
      // fast; the diagonal one stays put, so the pattern changes shape rather than just sliding.
      const float value = std::sin(u + phase) + std::sin(v * 1.3f - phase) + std::sin((u + v) * 0.7f) +
                          std::sin(std::sqrt(u * u + v * v) * 1.5f + phase * 2.0f);
      // Four sines add up to -4..4, so t stays in -1..1, at most one full turn of the colour wheel
      // either way.
      const float t = value * 0.25f;
      // Offsets of 2.1 and 4.2 set the channels about a third of a turn apart. Each base and swing
      // stays inside 0..1 (red 0.05 to 0.85), so to_bytes cuts nothing off.
      canvas.at(x, y) = RgbaC{0.45f + 0.4f * std::sin(kTau * t), 0.28f + 0.25f * std::sin(kTau * t + 2.1f),
                              0.55f + 0.4f * std::sin(kTau * t + 4.2f), 1.0f};
    }
  return encode_jpeg(canvas.to_bytes(3), canvas.width(), canvas.height(), 3, 88);
}

std::vector<uint8_t> demo_rings_jp2(int side) {
  Jpeg2000PictureC picture;
  picture.width = side;
  picture.height = side;
  picture.planes.assign(3, std::vector<int32_t>(static_cast<size_t>(side) * side));
  const float centre = static_cast<float>(side) * 0.5f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float dx = static_cast<float>(x) - centre, dy = static_cast<float>(y) - centre;
      // r is 1 at the middle of an edge and about 1.41 in the corners.
      const float r = std::sqrt(dx * dx + dy * dy) / centre;
      const float angle = std::atan2(dy, dx);
      // The factor on the angle must be a whole number: then the wave meets itself where atan2
      // jumps from pi to -pi, without a seam.
      const float ring = 0.5f + 0.5f * std::cos(r * 28.0f + std::sin(angle * 5.0f) * 1.5f);
      // Full brightness up to r = 0.2, black from r = 1.2, which leaves the corners dark.
      const float fade = std::clamp(1.2f - r, 0.0f, 1.0f);
      const size_t i = static_cast<size_t>(y) * side + x;
      picture.planes[0][i] = static_cast<int32_t>(255.0f * fade * (0.15f + 0.35f * ring));
      picture.planes[1][i] = static_cast<int32_t>(255.0f * fade * (0.35f + 0.5f * ring));
      picture.planes[2][i] = static_cast<int32_t>(255.0f * fade * (0.55f + 0.45f * ring));
    }
  return encode_jpeg2000(picture);
}

std::vector<uint8_t> demo_tiles_j2k(int side) {
  Jpeg2000PictureC picture;
  picture.width = side;
  picture.height = side;
  picture.jp2 = false;
  picture.colour_space = OPJ_CLRSPC_GRAY;
  picture.planes.assign(1, std::vector<int32_t>(static_cast<size_t>(side) * side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float u = std::fmod(static_cast<float>(x + y) / 32.0f, 1.0f) - 0.5f;
      // fmod keeps the sign of its dividend, and x - y can be negative; adding 4 * side keeps it
      // positive. For side 128 that is 16 whole periods, so the pattern does not shift.
      const float v = std::fmod(static_cast<float>(x - y + 4 * side) / 32.0f, 1.0f) - 0.5f;
      const float d = std::fabs(u) + std::fabs(v);
      // At (16, 0) both u and v are 0, giving 255; at (0, 0) d is 1 and the floor of 0.1 gives 25.
      picture.planes[0][static_cast<size_t>(y) * side + x] =
          static_cast<int32_t>(255.0f * std::clamp(1.0f - d * 1.6f, 0.1f, 1.0f));
    }
  return encode_jpeg2000(picture);
}

std::vector<uint8_t> demo_title_png(const std::string& title, int width, int height) {
  CanvasC shapes(width, height, RgbaC{0, 0, 0, 0});
  // Grows while the next scale still fits 90% of the width and 60% of the height. Twelve letters
  // at 512 x 128 need 71 pixels per step against 460, so scale 6 wins; an empty title is stopped
  // by the height alone.
  int scale = 1;
  while (CanvasC::text_width(title, scale + 1) <= width * 9 / 10 && 7 * (scale + 1) <= height * 6 / 10) ++scale;
  const int x = (width - CanvasC::text_width(title, scale)) / 2;
  const int y = (height - 7 * scale) / 2;
  shapes.draw_text(title, x, y, scale, RgbaC{1.0f, 0.9f, 0.6f, 1.0f});
  // The letters shade from pale gold at the top to a deeper amber below.
  for (int py = 0; py < height; ++py) {
    const float t = std::clamp(static_cast<float>(py - y) / static_cast<float>(7 * scale), 0.0f, 1.0f);
    const RgbaC shade = mix(RgbaC{1.0f, 0.96f, 0.8f, 1.0f}, RgbaC{1.0f, 0.55f, 0.12f, 1.0f}, t);
    for (int px = 0; px < width; ++px) {
      RgbaC& p = shapes.at(px, py);
      // Only the colour changes; the alpha stays, as the glow is made from it afterwards.
      if (p.a > 0.0f) p = RgbaC{shade.r, shade.g, shade.b, p.a};
    }
  }
  return encode_canvas_png(with_glow(shapes, std::max(2, scale), RgbaC{1.0f, 0.45f, 0.1f, 0.9f}), true);
}

std::vector<uint8_t> demo_credits_png(const std::vector<std::string>& lines, int width, int height) {
  CanvasC shapes(width, height, RgbaC{0, 0, 0, 0});
  const int count = std::max(1, static_cast<int>(lines.size()));
  size_t longest = 1;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  int scale = 1;
  // Width depends only on the number of characters, so a row of any letter stands for the longest
  // line. Each line takes 10 font rows, 7 for the glyph and 3 of space.
  while (CanvasC::text_width(std::string(longest, 'M'), scale + 1) <= width * 9 / 10 &&
         count * 10 * (scale + 1) <= height * 9 / 10) {
    ++scale;
  }
  const int line_height = 10 * scale;
  // Two of the three spare rows go above the glyphs and one below, which centres the block by eye.
  int y = (height - count * line_height) / 2 + 2 * scale;
  for (size_t i = 0; i < lines.size(); ++i) {
    const RgbaC colour = i == 0 ? RgbaC{1.0f, 0.8f, 0.4f, 1.0f} : RgbaC{0.85f, 0.9f, 1.0f, 1.0f};
    shapes.draw_text(lines[i], (width - CanvasC::text_width(lines[i], scale)) / 2, y, scale, colour);
    y += line_height;
  }
  return encode_canvas_png(with_glow(shapes, std::max(2, scale), RgbaC{0.2f, 0.35f, 0.9f, 0.8f}), true);
}

std::vector<uint8_t> demo_sparkle_png(int side) {
  CanvasC canvas(side, side, RgbaC{1.0f, 1.0f, 1.0f, 0.0f});
  // The centre of an even side lies between two pixels (31.5 for 64), so the star is symmetric.
  const float centre = (static_cast<float>(side) - 1.0f) * 0.5f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float dx = std::fabs(static_cast<float>(x) - centre) / centre;
      const float dy = std::fabs(static_cast<float>(y) - centre) / centre;
      const float core = std::exp(-(dx * dx + dy * dy) * 18.0f);
      // Each ray is thin across its axis and fades linearly to nothing at the border, so no cut
      // edge shows.
      const float rays =
          std::exp(-dx * 40.0f) * std::max(0.0f, 1.0f - dy) + std::exp(-dy * 40.0f) * std::max(0.0f, 1.0f - dx);
      const float a = std::clamp(core + rays * 0.8f, 0.0f, 1.0f);
      canvas.at(x, y) = RgbaC{1.0f, 0.95f, 0.85f + 0.15f * core, a};
    }
  return encode_canvas_png(canvas, true);
}

// Draws and encodes the whole set on every call. A picture that fails to encode keeps its place
// and name, with empty bytes.
std::vector<DemoPictureC> demo_pictures() {
  return {
      {"sky.png", demo_gradient_png(256, 256)},
      {"plasma.jpg", demo_plasma_jpeg(256, 256, 0.0f)},
      {"plasma2.jpg", demo_plasma_jpeg(256, 256, 2.0f)},
      {"rings.jp2", demo_rings_jp2(256)},
      {"tiles.j2k", demo_tiles_j2k(128)},
      {"title.png", demo_title_png("SILVERFATHOM", 512, 128)},
      {"credits.png",
       demo_credits_png({"CREDITS", "CODE & PICTURES: THE CREW", "MUSIC: OUR OWN SYNTH", "THANKS FOR WATCHING"}, 512,
                        256)},
      {"sparkle.png", demo_sparkle_png(64)},
      {"machine.png", demo_title_png("MACHINE", 256, 64)},
      {"sparks.png", demo_title_png("SPARKS", 256, 64)},
      {"hall.png", demo_title_png("HALL", 256, 64)},
      {"flight.png", demo_title_png("FLIGHT", 256, 64)},
  };
}

}  // namespace pictures
