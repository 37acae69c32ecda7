#include "shell/builtin_classes.h"

#include "core/player/player.h"
#include "device_opengl/opengl_device_desc.h"
#include "plugins/image/extended_image_desc.h"
#include "plugins/image/jpg_importer_desc.h"
#include "plugins/image/png_importer_desc.h"

namespace shell {

// The 3D player's two classes join between the PNG importer and the Extended Image
// effect once they are built.
void register_builtin_classes(PlayerC& player) {
  player.register_class(opengl_device_desc());
  player.register_class(get_jpg_importer_desc());
  player.register_class(get_png_importer_desc());
  player.register_class(get_extended_image_desc());
}

}  // namespace shell
