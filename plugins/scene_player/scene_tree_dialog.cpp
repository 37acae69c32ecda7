/*
 * Shows a node graph as a tree in the platform's dialog. The dialog asks ModelSourceC for the rows
 * under a parent id, and that adapter reads them from the SceneTreeModelC. Model, source and setup
 * live on the stack of the show function, so they must not be used after it returns.
 */
#include "plugins/scene_player/scene_tree_dialog.h"

#include <cstdint>
#include <vector>

#include "engine/foundation/node.h"
#include "platform/tree_dialog.h"
#include "plugins/scene_player/scene_tree_model.h"

namespace {

constexpr int kPictureWidth = 16;
constexpr int kPictureHeight = 15;

// The item pictures, drawn here: a framed square in a colour per kind on white.
platform::TreeDialogPicture draw_picture(int image) {
  std::uint32_t colour = 0x808080;
  switch (image) {
    case SceneTreeModelC::IMAGE_ROOT:
      colour = 0x2E6FD8;
      break;
    case SceneTreeModelC::IMAGE_OBJECT:
      colour = 0xE0A020;
      break;
    case SceneTreeModelC::IMAGE_BASE:
      colour = 0xA07840;
      break;
    case SceneTreeModelC::IMAGE_LABEL:
      colour = 0x30A060;
      break;
    case SceneTreeModelC::IMAGE_LINE:
      colour = 0xB0B0B0;
      break;
    default:
      break;
  }
  platform::TreeDialogPicture picture;
  picture.width = kPictureWidth;
  picture.height = kPictureHeight;
  picture.rgb.assign(static_cast<std::size_t>(kPictureWidth * kPictureHeight * 3), 0xFF);
  // Leaves a white margin of two pixels: in a 16 by 15 picture the square covers x 2 to 13 and y 2
  // to 12, with the frame on those outer values.
  for (int y = 2; y < kPictureHeight - 2; ++y)
    for (int x = 2; x < kPictureWidth - 2; ++x) {
      const bool edge = y == 2 || x == 2 || y == kPictureHeight - 3 || x == kPictureWidth - 3;
      const std::uint32_t c = edge ? 0x303030 : colour;
      // Three bytes per pixel, row by row, red first: pixel (2, 2) starts at byte (2 * 16 + 2) * 3
      // = 102.
      std::uint8_t* p = &picture.rgb[static_cast<std::size_t>((y * kPictureWidth + x) * 3)];
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
    }
  return picture;
}

// The model's items as the dialog's rows.
class ModelSourceC : public platform::TreeDialogSourceC {
 public:
  explicit ModelSourceC(SceneTreeModelC& model) : m_model(model) {}
  std::vector<platform::TreeDialogRow> rows(int parent_id) override {
    std::vector<platform::TreeDialogRow> rows;
    for (int id : m_model.children(parent_id)) {
      const SceneTreeModelC::ItemC* item = m_model.item(id);
      // An id for which the model has no item is left out of the rows.
      if (item == nullptr) continue;
      rows.push_back({id, item->text, SceneTreeModelC::image_index(item->image), item->expandable});
    }
    return rows;
  }

 private:
  SceneTreeModelC& m_model;
};

}  // namespace

void show_scene_tree_dialog(const char* title, Node* root,
                            const std::function<void(platform::TreeDialogC&)>& on_shown) {
  if (root == nullptr) return;
  SceneTreeModelC model(title, root);
  ModelSourceC source(model);
  platform::TreeDialogSetup setup;
  setup.title = title != nullptr ? title : "";
  setup.views = {"Scene Graph Tree"};
  // The rows name their picture by image_index, so the pictures have to be added in this same
  // order.
  for (int image : SceneTreeModelC::IMAGE_ORDER) setup.pictures.push_back(draw_picture(image));
  setup.on_shown = on_shown;
  platform::run_tree_dialog(setup, source);
}
