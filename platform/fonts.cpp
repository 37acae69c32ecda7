/*
 * Turns a font description into GL display lists. Fontconfig names a file, FreeType renders each
 * character from it as a one-bit bitmap, and glBitmap records the result in a list. Looking up the
 * file needs no GL, but building needs a current context and list numbers the caller has set
 * aside. Library handles sit in unique_ptr, so early returns release them.
 */
#include "platform/fonts.h"

#include <GL/glew.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gl_context.h"

namespace platform {

namespace {

struct FtLibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

using FtLibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FtFaceDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

bool is_control(unsigned code) {
  return code < 32 || (code >= 127 && code < 160);
}

// Glyph rows top-down from FreeType, one bit per pixel, become rows bottom-up for glBitmap.
std::vector<GLubyte> bottom_up_rows(const FT_Bitmap& bitmap) {
  // Rounded up to whole bytes: 9 pixels take (9 + 7) / 8 = 2 bytes.
  const unsigned row_bytes = (bitmap.width + 7) / 8;
  std::vector<GLubyte> rows(static_cast<std::size_t>(row_bytes) * bitmap.rows);
  const int pitch = bitmap.pitch;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* source = pitch >= 0
                                      ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * pitch
                                      : bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.rows - 1 - y) * -pitch;
    // Copies only the bytes that hold pixels, not the padding counted in pitch. Of 3 rows, row 0
    // lands in row 2.
    std::copy(source, source + row_bytes,
              rows.begin() + static_cast<std::ptrdiff_t>((bitmap.rows - 1 - y) * row_bytes));
  }
  return rows;
}

}  // namespace

std::string find_font_file(const FontC& font) {
  if (FcInit() == FcFalse) return {};
  const std::string pattern_text = font.face.empty() ? std::string("sans") : font.face;
  FcPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text.c_str())));
  if (!pattern) return {};
  // Fontconfig's matching expects the configuration rules and then the defaults to be filled in
  // first.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return {};
  // Points into match, so the path is copied into a string before match is released.
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(file));
}

bool build_font_display_lists(const FontC& font, unsigned first, unsigned count, unsigned list_base) {
  // 0 is not a valid list number; it is also what glGenLists gives on failure.
  if (current_context() == nullptr || list_base == 0) return false;
  const std::string file = find_font_file(font);
  if (file.empty()) return false;
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) return false;
  FtLibraryPtr library(raw_library);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(library.get(), file.c_str(), 0, &raw_face) != 0) return false;
  // Declared after library and so destroyed before it. FT_Done_FreeType also frees open faces, so
  // the reverse order would free this one twice.
  FtFacePtr face(raw_face);
  // Zero and negative heights become 1 pixel.
  const int height = std::clamp(font.pixel_height, 1, 512);
  if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(height)) != 0) return false;

  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // The rows are packed without padding. At an alignment of 4, GL would read a 2-byte row as 4
  // bytes and run past the data. The caller's value is put back after the loop.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // An empty glyph still needs a non-null bitmap, or some drivers compile nothing into the list.
  static const GLubyte empty = 0;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned code = first + i;
    // Each code gets a list, even one that draws nothing, so numbers stay aligned with codes: with
    // first 32 and list_base 100, code 65 is list 133.
    glNewList(list_base + i, GL_COMPILE);
    if (!is_control(code) &&
        FT_Load_Char(face.get(), code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
      const FT_GlyphSlot glyph = face->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      // FreeType counts in 64ths of a pixel: 640 is 10 pixels.
      const auto advance = static_cast<GLfloat>(glyph->advance.x) / 64.0F;
      if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        const std::vector<GLubyte> rows = bottom_up_rows(bitmap);
        // The origin is measured from the bitmap's lower left corner: 12 rows with a top of 9 put
        // 3 rows below the baseline, and a left offset of 2 gives -2, which moves the glyph right.
        glBitmap(static_cast<GLsizei>(bitmap.width), static_cast<GLsizei>(bitmap.rows),
                 static_cast<GLfloat>(-glyph->bitmap_left),
                 static_cast<GLfloat>(static_cast<int>(bitmap.rows) - glyph->bitmap_top), advance, 0.0F, rows.data());
      } else {
        // A blank has no pixels but still moves the raster position.
        glBitmap(0, 0, 0.0F, 0.0F, advance, 0.0F, &empty);
      }
    } else {
      // Control characters and glyphs that fail to load neither draw nor advance.
      glBitmap(0, 0, 0.0F, 0.0F, 0.0F, 0.0F, &empty);
    }
    glEndList();
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace platform
