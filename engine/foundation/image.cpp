/*
 * Ties a named picture to a file parameter in the scene player's registry and turns that
 * parameter's value into the current OpenGL texture. A catalogue in the engine state finds images
 * by name; construction with a name and Rename enter them, destruction removes them. Update turns
 * scene time into a stored tick, and binding as well as the size and pixel getters read the
 * parameter at that tick, so Update has to run before them in a frame. The parameter they look up
 * is the one ExposeParameter binds under the image's object ID.
 */
#include "engine/foundation/image.h"

#include <GL/gl.h>

#include <iterator>
#include <map>
#include <string>

#include "core/document/file_handle.h"
#include "core/document/gl_texture_importer.h"
#include "core/document/image_importable.h"
#include "core/document/time_base.h"
#include "core/params/file_param.h"
#include "core/registry/class_id.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/engine_state.h"
#include "engine/foundation/host_param_registry.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Image::TYPE("QsgImage", &Object::TYPE);

namespace {

constexpr uint32_t kLinearClampedSampling = 0x30;

// The entries are plain pointers that hold no reference, so an image must take itself out before
// it is destroyed or Find would return a dangling pointer.
std::map<std::string, Image*>& Catalogue() {
  return GetEngineState().image_catalogue;
}

}  // namespace

// The image stays out of the catalogue, and Find cannot return it, until Rename gives it a name.
Image::Image() {
  SetHostLink(true);
}

Image::Image(const char* name) {
  SetHostLink(true);
  SetName(name);
  EnterCatalogue();
}

Image::~Image() {
  LeaveCatalogue();
}

void Image::EnterCatalogue() {
  // An entry already under this name is overwritten: the image entered last is the one Find
  // returns.
  if (GetName() != nullptr) Catalogue()[GetName()] = this;
}

void Image::LeaveCatalogue() {
  // Only the entries that name this image go, under whatever name they were
  // entered (the name may have been changed without Rename since).
  auto& catalogue = Catalogue();
  // An image has at most one entry, because Rename leaves before it enters, so a hit under the
  // current name ends the search. The comparison with this protects a later image that took over
  // the same name.
  if (GetName() != nullptr) {
    const auto it = catalogue.find(GetName());
    if (it != catalogue.end() && it->second == this) {
      catalogue.erase(it);
      return;
    }
  }
  for (auto it = catalogue.begin(); it != catalogue.end();) {
    // erase returns the iterator after the removed entry, which keeps the walk valid.
    it = it->second == this ? catalogue.erase(it) : std::next(it);
  }
}

int Image::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Image::CreateFromStream, nullptr);
}

Object* Image::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Image>();
}

Image* Image::Find(const char* name) {
  if (name == nullptr) return nullptr;
  const auto it = Catalogue().find(name);
  return it == Catalogue().end() ? nullptr : it->second;
}

void Image::Rename(const char* name) {
  // This compares pointers, not text. Equal text at another address still goes through the whole
  // move, which ends with the same name entered again.
  if (name == GetName()) return;
  // Leaving comes first so that the quick lookup still sees the name the entry was made under.
  LeaveCatalogue();
  SetName(name);
  EnterCatalogue();
}

StringTree* Image::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("frame time =", m_frame_time));
  tree->AddString(FormatBool("host file =", m_host_file != nullptr));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  return tree;
}

int Image::GetMemorySize() const {
  return Object::GetMemorySize() + 8;
}

int Image::ResolveHostFiles(PlayerContext* context) {
  m_host_file = FindHostFileHandle(context, GetName(), SuperClassIdC(SUPERCLASS_IMAGEIMPORT), ClassIdC());
  return 0;
}

bool Image::UpdateOnce(float time) {
  // The time is claimed before the work, so a second texture naming this image at the same time
  // gets false and uses the frame time already set.
  if (!m_update_stamp.Claim(time)) return false;
  Update(time);
  return true;
}

// Without a player record the controllers still run, but the frame time keeps its last value; with
// a record that has no time base it falls back to 0.
void Image::Update(float time) {
  Controller::UpdateChain(GetFirstController(), time);
  const PlayerContext* context = current_player_context();
  if (context == nullptr) return;
  if (context->time_base == nullptr) {
    m_frame_time = 0;
    return;
  }
  // The time goes in as a count of 1024ths together with the rate: 2.5 is passed as 2560.0 and
  // 1024.0.
  const double ticks = context->time_base->convert_to_ticks(static_cast<double>(time) * 1024.0, 1024.0);
  // Saturating truncation toward zero.
  if (!(ticks == ticks)) {
    // Only NaN differs from itself. It is caught first because converting NaN or an out-of-range
    // double to an integer is undefined.
    m_frame_time = 0;
  } else if (ticks >= 2147483647.0) {
    m_frame_time = 2147483647;
  } else if (ticks <= -2147483648.0) {
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the minimum cannot
    // be spelled as one negated int literal.
    m_frame_time = -2147483647 - 1;
  } else {
    // The fraction is dropped toward zero: 1.7 gives 1 and -1.7 gives -1.
    m_frame_time = static_cast<int32_t>(ticks);
  }
}

namespace {

// The file and file time the image's exposed parameter yields at the time.
bool ExposedFile(const PlayerContext* context, int32_t object_id, int32_t time, FileHandleC*& file,
                 int32_t& file_time) {
  // Both outputs are cleared before any exit, so a caller may ignore the result and test the file
  // alone.
  file = nullptr;
  file_time = 0;
  const HostParamRegistryHooks& hooks = GetHostParamRegistryHooks();
  if (context == nullptr || context->param_registry == nullptr || hooks.find_parameter == nullptr) return false;
  ParamC* parameter = hooks.find_parameter(context->param_registry, object_id, 0);
  // A cast from null yields null, so a missing parameter and one of another type both leave the
  // file null.
  if (FileParamC* file_parameter = dynamic_cast<FileParamC*>(parameter)) {
    file_parameter->get_value(time, &file, &file_time);
  }
  // True means only that the registry could be asked, not that a file was found.
  return true;
}

}  // namespace

int Image::BindHostTexture(bool& uploaded, bool& bound_by_name) {
  if (!GetHostLink()) return BIND_NOT_HOST_LINKED;
  PlayerContext* context = current_player_context();
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  // Getting past this line also proves that context is not null, which the uses below rely on.
  if (!ExposedFile(context, GetId(), m_frame_time, file, file_time)) return BIND_UNAVAILABLE;
  ImportableC* importable = file != nullptr ? file->get_importable() : nullptr;
  if (importable == nullptr) return BIND_UNAVAILABLE;
  // The kept handle spares ExposeParameter a lookup by name later.
  if (importable->get_class_id().get_word1() != 0) m_host_file = file;

  // The picture importers bind their own texture name.
  if (GLTextureImporterC* picture = dynamic_cast<GLTextureImporterC*>(importable)) {
    // Evaluation precedes binding so that the texture shows the picture at the file's own time,
    // not at the scene's.
    picture->evaluate_at(file_time, context->device_list, context->time_base);
    picture->bind_texture_name(context->device, &uploaded);
    bound_by_name = true;
    return BIND_OK;
  }
  ImageImportableC* image = dynamic_cast<ImageImportableC*>(importable);
  if (image == nullptr) return BIND_UNAVAILABLE;
  // The importable may draw (a rendered scene), so the matrices are kept.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  image->evaluate_at(file_time, context->device_list, context->time_base);
  // Evaluation may leave another matrix mode selected, so each stack is chosen again before its
  // pop. The code ends in modelview mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  image->bind_texture(context->device, kLinearClampedSampling);
  uploaded = true;
  bound_by_name = false;
  return BIND_OK;
}

bool Image::ExposeParameter(PlayerContext* context, int group_key) {
  const HostParamRegistryHooks& hooks = GetHostParamRegistryHooks();
  if (context == nullptr || context->param_registry == nullptr || !GetHostLink() || !hooks.IsComplete()) return false;
  FileParamC* parameter =
      FileParamC::create(nullptr, "Image", SuperClassIdC(SUPERCLASS_IMAGEIMPORT), ClassIdC(), 0, 8, true);
  if (parameter == nullptr) return false;
  // A handle known from an earlier lookup or bind is used as it is; only a missing one is looked
  // up by name. With no file at all the parameter is still published, just without a value.
  if (m_host_file == nullptr) ResolveHostFiles(context);
  if (m_host_file != nullptr) parameter->set_value(0, m_host_file);
  if (hooks.bind_parameter(context->param_registry, GetId(), 0, group_key, parameter, true) < 0) {
    // A negative ID means the group does not exist and the parameter was not taken, so the
    // reference made by create is given back here. After success it must not be released here.
    parameter->release();
    return false;
  }
  return true;
}

ImageImportableC* Image::FindHostImportable() const {
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  // The result can be ignored because a failure leaves the file null.
  ExposedFile(current_player_context(), GetId(), m_frame_time, file, file_time);
  return file != nullptr ? dynamic_cast<ImageImportableC*>(file->get_importable()) : nullptr;
}

int Image::GetHostWidth() {
  if (!GetHostLink()) return 0;
  ImageImportableC* image = FindHostImportable();
  // A linked image without a picture reports 1, which callers can tell from the 0 of an image
  // without a host link. The height follows the same rule.
  return image != nullptr ? image->get_pixel_width() : 1;
}

int Image::GetHostHeight() {
  if (!GetHostLink()) return 0;
  ImageImportableC* image = FindHostImportable();
  return image != nullptr ? image->get_pixel_height() : 1;
}

int Image::GetHostBytesPerPixel() {
  if (!GetHostLink()) return 0;
  ImageImportableC* image = FindHostImportable();
  // Whole bytes only: 32 bits give 4, and 15 bits would give 1.
  return image != nullptr ? image->get_pixel_bits() / 8 : 1;
}

const uint8_t* Image::GetHostPixels() {
  if (!GetHostLink()) return nullptr;
  ImageImportableC* image = FindHostImportable();
  return image != nullptr ? image->get_pixels() : nullptr;
}
