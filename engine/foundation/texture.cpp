/*
 * Holds the sampling and combiner settings for one image and carries them through streaming, text
 * dumps, name searches and updates. Loading takes two phases: Load reads the plain values and the
 * image's link, and Link later turns that link into a pointer. Load and Save must list the fields
 * in the same order, because the stream is read back purely by position. Searches, registration
 * and updates handle the texture itself first and then pass on to its image, which may be null.
 */
#include "engine/foundation/texture.h"

#include "engine/foundation/controller.h"
#include "engine/foundation/host_param_registry.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Texture::TYPE("QsgTexture", &Object::TYPE);

namespace {

using render_state_detail::CheckedEnum;

// This table and the two below are indexed by the enum value, so their order must follow Apply,
// UvMode and Mipmap in the header.
const char* const kApplyNames[] = {"REPLACE", "DECAL", "MODULATE", "BLEND", "ADD", "COMBINE"};
const char* const kUvNames[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T",
                                "CLAMP_BORDER_S_CLAMP_BORDER_T"};
const char* const kMipmapNames[] = {"NONE",           "NEAREST",        "LINEAR",       "NEAREST_NEAREST",
                                    "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};

}  // namespace

// Publishes the address of each setting under a numeric id, so the ids refer to storage inside
// this very object. The fields priority and device_texture_name get no id.
Texture::Texture() {
  InsertUserData(1674, &correction);
  InsertUserData(1675, &apply);
  InsertUserData(1676, &blend_color);
  InsertUserData(1677, &uv_mode);
  InsertUserData(1678, &filter);
  InsertUserData(1679, &mipmap);
  InsertUserData(1680, &envmap);
  InsertUserData(1681, &border_color);
  InsertUserData(1682, &combine_function_rgb);
  InsertUserData(1683, &combine_function_alpha);
  // Each array takes three consecutive ids: i = 2 gives 1686, 1689, 1692 and 1695, right up to the
  // 1696 used next.
  for (int i = 0; i < 3; ++i) {
    InsertUserData(1684 + i, &combine_source_rgb[i]);
    InsertUserData(1687 + i, &combine_source_alpha[i]);
    InsertUserData(1690 + i, &combine_operand_rgb[i]);
    InsertUserData(1693 + i, &combine_operand_alpha[i]);
  }
  InsertUserData(1696, &combine_scale_rgb);
  InsertUserData(1697, &combine_scale_alpha);
}

Texture::~Texture() {
  // Runs while the texture still holds its image and all its fields.
  Renderer::ReleaseTextureEverywhere(this);
  m_image = nullptr;
}

int Texture::RegisterStreamFactory() {
  // The leading :: is needed because the member function of the same name hides the global one.
  return ::RegisterStreamFactory(TYPE, &Texture::CreateFromStream, nullptr);
}

Object* Texture::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Texture>();
}

void Texture::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(correction);
  stream.Read(apply);
  stream.Read(blend_color);
  stream.Read(uv_mode);
  stream.Read(filter);
  stream.Read(mipmap);
  stream.Read(priority);
  // Older records lack this block. Skipping it leaves these fields at their present values, which
  // for a new texture are the member defaults, and keeps the read position right for the link that
  // follows.
  if (stream.GetVersion().GetNumber() >= 103) {
    stream.Read(envmap);
    stream.Read(border_color);
    stream.Read(combine_function_rgb);
    stream.Read(combine_function_alpha);
    for (int32_t& v : combine_source_rgb) stream.Read(v);
    for (int32_t& v : combine_source_alpha) stream.Read(v);
    for (int32_t& v : combine_operand_rgb) stream.Read(v);
    for (int32_t& v : combine_operand_alpha) stream.Read(v);
    stream.Read(combine_scale_rgb);
    stream.Read(combine_scale_alpha);
  }
  stream.ReadLink(link);
  // Settings outside their ranges fall back to the defaults.
  correction = CheckedEnum(correction, CM_QUANTITY, CM_PERSPECTIVE);
  apply = CheckedEnum(apply, AM_QUANTITY, AM_REPLACE);
  uv_mode = CheckedEnum(uv_mode, UV_QUANTITY, CLAMP_S_CLAMP_T);
  filter = CheckedEnum(filter, FM_QUANTITY, FM_NEAREST);
  mipmap = CheckedEnum(mipmap, MM_QUANTITY, MM_NONE);
  // The checks from here on also run for old records, where they merely confirm the defaults.
  envmap = CheckedEnum(envmap, EM_QUANTITY, EM_NONE);
  combine_function_rgb = CheckedEnum(combine_function_rgb, CF_QUANTITY, CF_REPLACE);
  combine_function_alpha = CheckedEnum(combine_function_alpha, CF_QUANTITY, CF_REPLACE);
  for (int i = 0; i < 3; ++i) {
    combine_source_rgb[i] = CheckedEnum(combine_source_rgb[i], CS_QUANTITY, CS_TEXTURE);
    combine_source_alpha[i] = CheckedEnum(combine_source_alpha[i], CS_QUANTITY, CS_TEXTURE);
    combine_operand_rgb[i] = CheckedEnum(combine_operand_rgb[i], CO_QUANTITY, CO_SRC_COLOR);
    combine_operand_alpha[i] = CheckedEnum(combine_operand_alpha[i], CO_QUANTITY, CO_SRC_COLOR);
  }
  // The stored value is an enum index, not the factor: CSC_FOUR is 2.
  combine_scale_rgb = CheckedEnum(combine_scale_rgb, CSC_QUANTITY, CSC_ONE);
  combine_scale_alpha = CheckedEnum(combine_scale_alpha, CSC_QUANTITY, CSC_ONE);
}

void Texture::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  // Links are resolved in the order Load read them, the base's before the image's.
  m_image = stream.ResolveLink<Image>(link);
}

// If the base declines, the image is not visited either. The image's own result is ignored, so
// true speaks only for this texture.
bool Texture::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  if (m_image) m_image->Register(stream);
  return true;
}

// Writes the newest layout with no version check, so the result has to be read back under version
// number 103 or higher; below that, Load would take the envmap value for the image link.
void Texture::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(correction);
  stream.Write(apply);
  stream.Write(blend_color);
  stream.Write(uv_mode);
  stream.Write(filter);
  stream.Write(mipmap);
  stream.Write(priority);
  stream.Write(envmap);
  stream.Write(border_color);
  stream.Write(combine_function_rgb);
  stream.Write(combine_function_alpha);
  for (int32_t v : combine_source_rgb) stream.Write(v);
  for (int32_t v : combine_source_alpha) stream.Write(v);
  for (int32_t v : combine_operand_rgb) stream.Write(v);
  for (int32_t v : combine_operand_alpha) stream.Write(v);
  stream.Write(combine_scale_rgb);
  stream.Write(combine_scale_alpha);
  stream.WriteLink(m_image);
}

StringTree* Texture::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatText("correction =", correction == CM_AFFINE ? "AFFINE" : "PERSPECTIVE"));
  // The settings are public and can be changed after loading, so the index is checked again before
  // it reaches the name table; entry 0 stands in for a bad value.
  tree->AddString(FormatText("apply =", kApplyNames[CheckedEnum(apply, AM_QUANTITY, 0)]));
  tree->AddString(FormatColorRGB("blend color =", blend_color));
  tree->AddString(FormatText("uv mode =", kUvNames[CheckedEnum(uv_mode, UV_QUANTITY, 0)]));
  tree->AddString(FormatText("filter =", filter == FM_LINEAR ? "LINEAR" : "NEAREST"));
  tree->AddString(FormatText("mipmap =", kMipmapNames[CheckedEnum(mipmap, MM_QUANTITY, 0)]));
  tree->AddString(FormatInt("envmap =", envmap));
  tree->AddString(FormatFloat("priority =", priority));
  tree->AddString(FormatUInt("texture name =", device_texture_name));
  tree->AddString(FormatColorRGB("border color =", border_color));
  tree->AddString(FormatInt("combine function rgb =", combine_function_rgb));
  tree->AddString(FormatInt("combine function alpha =", combine_function_alpha));
  tree->AddString(FormatInt("combine scale rgb =", combine_scale_rgb));
  tree->AddString(FormatInt("combine scale alpha =", combine_scale_alpha));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  // The image is added in its deferred form, while the base part above is expanded in full.
  if (m_image) tree->AddChild(m_image->BuildStringTree(false));
  return tree;
}

int Texture::GetMemorySize() const {
  // A fixed figure rather than a sizeof, so it does not follow changes to the fields.
  return Object::GetMemorySize() + 124;
}

int Texture::GetStreamSize() const {
  // With three-float colours and a four-byte link, the fields up to priority take 36 bytes, the
  // block from envmap on 80 and the link 4, making 120. Without that block the sum is 40, the old
  // record size.
  return Object::GetStreamSize() + STREAM_SIZE;
}

// Returns 0 whether or not anything was exported, so callers cannot tell the cases apart. Without
// an image no group is looked up or added.
int Texture::ExportHostParameters(PlayerContext* context) {
  const HostParamRegistryHooks& hooks = GetHostParamRegistryHooks();
  if (!m_image || context == nullptr || context->param_registry == nullptr || hooks.find_or_add_group == nullptr)
    return 0;
  // Groups are looked up by texture name, so all unnamed textures ask for the same "?" group.
  const int key = hooks.find_or_add_group(context->param_registry, GetName() != nullptr ? GetName() : "?");
  m_image->ExposeParameter(context, key);
  return 0;
}

Object* Texture::FindByName(const char* name) {
  if (Object* found = Object::FindByName(name)) return found;
  return m_image ? m_image->FindByName(name) : nullptr;
}

// Unlike FindByName, this does not stop at the first match: the image is searched even when the
// texture itself matched.
void Texture::CollectByName(const char* name, std::vector<Object*>& found) {
  Object::CollectByName(name, found);
  if (m_image) m_image->CollectByName(name, found);
}

// Calling this directly bypasses the stamp, so it repeats the controllers' work even if UpdateOnce
// already ran in this pass.
void Texture::Update(float time) {
  Controller::UpdateChain(GetFirstController(), time);
  if (m_image) m_image->UpdateOnce(time);
}

bool Texture::UpdateOnce(float time) {
  // The claim comes before the work, so a further call in the same pass is turned away even while
  // Update is still running.
  if (!m_update_stamp.Claim(time)) return false;
  Update(time);
  return true;
}
