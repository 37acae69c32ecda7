/*
 * Hands the player the descriptors of the OpenGL device, the JPG and PNG importers, the scene and
 * player classes of the scene player and the extended image; win_main() does this before it loads
 * the document.
 */
#include "shell/builtin_classes.h"

#include "core/player/player.h"
#include "device_opengl/opengl_device_desc.h"
#include "plugins/image/extended_image_desc.h"
#include "plugins/image/jpg_importer_desc.h"
#include "plugins/image/png_importer_desc.h"
#include "plugins/scene_player/oxa_class_desc.h"

namespace shell {

void register_builtin_classes(PlayerC& player) {
  player.register_class(opengl_device_desc());
  player.register_class(get_jpg_importer_desc());
  player.register_class(get_png_importer_desc());
  player.register_class(get_oxa_scene_class_desc());
  player.register_class(get_oxa_player_class_desc());
  player.register_class(get_extended_image_desc());
}

}  // namespace shell
