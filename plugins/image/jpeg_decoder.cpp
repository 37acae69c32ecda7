/*
 * Decodes a JPEG in memory into bottom-up RGB rows through libjpeg, whose fatal errors arrive as a
 * longjmp instead of a return value. decode_jpeg sets the recovery point and cleans up;
 * decode_jpeg_body does the work that a jump may cut short.
 */
#include "plugins/image/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <new>

#include <jpeglib.h>

namespace {

struct JpegErrorC {
  // Must stay the first member: libjpeg knows only this part, and jpeg_error_exit casts its
  // address back to the whole struct.
  jpeg_error_mgr manager;
  jmp_buf recovery;
};

// libjpeg requires that this handler never returns to it.
void jpeg_error_exit(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErrorC*>(info->err)->recovery, 1);
}

void jpeg_quiet_message(j_common_ptr) {}

// Runs inside the recovery point: no locals with destructors.
bool decode_jpeg_body(jpeg_decompress_struct* info, const uint8_t* bytes, size_t size, DecodedPictureC* picture,
                      const PictureSizeGateT* gate) {
  jpeg_mem_src(info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) return false;
  // Checked from the header alone, before memory is taken for the pixels.
  if (!picture_size_fits(info->image_width, info->image_height, 3)) return false;
  if (!gate_takes(*gate, info->image_width, info->image_height, 3)) return false;
  info->out_color_space = JCS_RGB;
  jpeg_start_decompress(info);
  const size_t width = info->output_width;
  const size_t height = info->output_height;
  if (info->output_components != 3 || !picture_size_fits(width, height, 3)) return false;
  const size_t pitch = width * 3;
  // Memory that cannot be had refuses the picture; nothing may throw through libjpeg.
  try {
    picture->pixels.assign(pitch * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  picture->width = static_cast<int32_t>(width);
  picture->height = static_cast<int32_t>(height);
  picture->bytes_per_pixel = 3;
  while (info->output_scanline < info->output_height) {
    // Fills from the bottom: with height 4, scanline 0 goes to row 3 and scanline 3 to row 0.
    JSAMPROW row = picture->pixels.data() + (height - 1 - info->output_scanline) * pitch;
    if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

bool is_jpeg_data(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool decode_jpeg(const uint8_t* bytes, size_t size, DecodedPictureC& picture, const PictureSizeGateT& gate) {
  picture = DecodedPictureC();
  if (!is_jpeg_data(bytes, size)) return false;
  jpeg_decompress_struct info;
  JpegErrorC error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_error_exit;
  error.manager.output_message = jpeg_quiet_message;
  jpeg_create_decompress(&info);
  // A jump skips the assignment below, so ok stays false; volatile keeps its value defined after
  // longjmp.
  volatile bool ok = false;
  if (setjmp(error.recovery) == 0) {
    ok = decode_jpeg_body(&info, bytes, size, &picture, &gate);
  }
  jpeg_destroy_decompress(&info);
  if (!ok) picture = DecodedPictureC();
  return ok;
}
