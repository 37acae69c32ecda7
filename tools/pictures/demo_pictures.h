#pragma once
// Pictures of our own for the embedded demo, drawn here and encoded through
// the encoders of libpng, libjpeg and OpenJPEG. Every function answers the
// bytes of a complete file (empty on failure); the same arguments always give
// the same bytes.
//
// The demo tool stores each file in a picture importer: ".png" files in the PNG
// importer, ".jpg", ".jp2" and ".j2k" files in the JPEG / JPEG-2000 importer.

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// A sky: deep blue at the top through violet to a warm horizon (RGB PNG).
std::vector<uint8_t> demo_gradient_png(int width, int height);
// A colourful plasma texture; phase shifts its pattern (JPEG).
std::vector<uint8_t> demo_plasma_jpeg(int width, int height, float phase);
// Concentric rings bent by an angular wave, in cool colours (JPEG-2000, JP2 file).
std::vector<uint8_t> demo_rings_jp2(int side);
// A gray pattern of soft diamond tiles (JPEG-2000 code stream, one component).
std::vector<uint8_t> demo_tiles_j2k(int side);
// A glowing title on a transparent background (RGBA PNG).
std::vector<uint8_t> demo_title_png(const std::string& title, int width, int height);
// Centred lines of credits on a transparent background (RGBA PNG).
std::vector<uint8_t> demo_credits_png(const std::vector<std::string>& lines, int width, int height);
// A soft four-pointed star for blur trails (RGBA PNG).
std::vector<uint8_t> demo_sparkle_png(int side);

struct DemoPictureC {
  std::string file_name;  // "title.png", "plasma.jpg", ...
  std::vector<uint8_t> bytes;
};

// The demo's set of pictures, in a fixed order, with their file names.
std::vector<DemoPictureC> demo_pictures();

}  // namespace pictures
