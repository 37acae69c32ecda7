// Loads a composition whose layers may name an effect class carrying every
// parameter kind, then evaluates, saves and copies what loaded. An input whose
// first byte is odd is a list of edits (u16 offset, u8 value) applied to a
// well-formed composition built here, so that mutations reach deep into the
// layers without a seed corpus; any other input is loaded as it stands.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/document/chunk_io.h"
#include "core/document/effect.h"
#include "core/document/file_handle.h"
#include "core/document/layer.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/key.h"
#include "core/params/param_list_group.h"
#include "core/params/text_param.h"
#include "core/params/vector2_param.h"
#include "core/params/vector3_param.h"
#include "core/registry/class_registry.h"
#include "core/values/matrix2.h"

namespace {

// Stored in the document as the effect's class; the descriptor and the effect both return it, so
// an input with this ID reaches FuzzEffectC.
const ClassIdC FUZZ_EFFECT(0x7E57F022, 1);

// An effect that draws nothing and exists to carry parameters through load, evaluation, save and
// copy. Its single group holds one parameter of each kind at a fixed index.
class FuzzEffectC : public EffectC {
 public:
  FuzzEffectC() {
    // The order of the add_param calls below is a contract: render and built_document fetch
    // parameters by index and static_cast them. Int is 0, float 1, the vectors 2 and 3, color 4,
    // text 5 and file 6, so a parameter inserted in the middle would make those casts wrong.
    m_group = ParamListGroupC::create(this, "P", 0);
    m_group->add_param(IntParamC::create(m_group, "i", 0, 0, 2, true, 0, 10, 1));
    m_group->add_param(FloatParamC::create(m_group, "f", 0, 1, 1, true, -5, 5, 0.1f));
    m_group->add_param(
        Vector2ParamC::create(m_group, "v2", Vector2C(0, 0), 2, 1, true, Vector2C(0, 0), Vector2C(0, 0), 1));
    m_group->add_param(
        Vector3ParamC::create(m_group, "v3", Vector3C(0, 0, 0), 3, 1, true, Vector3C(0, 0, 0), Vector3C(1, 1, 1), 1));
    m_group->add_param(ColorParamC::create(m_group, "c", ColorC(0, 0, 0, 1), 4, 0x10, true));
    m_group->add_param(TextParamC::create(m_group, "t", "", 5, 1));
    m_group->add_param(FileParamC::create(m_group, "file", NULL_SUPERCLASS, NULL_CLASSID, 6, 8, true));
  }
  ReleasableObjectC* create() override { return new FuzzEffectC(); }
  EditableC* create_linked(EditableC*) override { return nullptr; }
  void copy(const EditableC* source) override {
    EffectC::copy(source);
    // With a source of another class only the EffectC part is copied and the group stays as it
    // was.
    const auto* other = dynamic_cast<const FuzzEffectC*>(source);
    if (other != nullptr) m_group->copy(other->m_group);
  }
  void restore(EditableC*) override {}
  int save(ChunkWriterC* w) override {
    // The base data and the parameter group go into separate chunks, whose ids load uses to tell
    // them apart. Each step runs only if the ones before it returned 0, and the first failing code
    // is what the caller gets.
    int r = w->begin_chunk(0x1000, 1);
    if (r == 0) r = EffectC::save(w);
    if (r == 0) r = w->end_chunk();
    if (r == 0) r = w->begin_chunk(0x2000, 1);
    if (r == 0) r = m_group->save(w);
    if (r == 0) r = w->end_chunk();
    return r;
  }
  int load(ChunkReaderC* reader) override {
    // Dispatches on the chunk id, so the two parts may come in either order or be absent. An
    // unknown id returns 0, which counts as success and not as an error.
    return chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t) -> int {
      if (id == 0x1000) return EffectC::load(reader);
      if (id == 0x2000) return m_group->load(reader);
      return 0;
    });
  }
  int get_param_group_count() override { return 1; }
  ParamGroupC* get_param_group(int i) override { return i == 0 ? m_group : nullptr; }
  ClassIdC get_class_id() const override { return FUZZ_EFFECT; }
  const char* get_class_name() const override { return "Fuzz"; }
  void accept_file(std::int32_t, FileHandleC*) override {}
  ParamC* get_standard_param(int) override { return nullptr; }
  bool hit_test(const Vector2C&) override { return false; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void render(std::int32_t time, DeviceListC*, TimeBaseC*) override {
    std::int32_t i = 0;
    float f = 0;
    Vector2C v2;
    Vector3C v3(0, 0, 0);
    ColorC c(0, 0, 0, 0);
    FileHandleC* file = nullptr;
    std::int32_t file_time = 0;
    // The values are thrown away; the calls matter because they run key lookup and interpolation
    // on whatever keys were loaded. Text, index 5, is not evaluated.
    static_cast<IntParamC*>(m_group->get_param(0))->get_value(time, &i);
    static_cast<FloatParamC*>(m_group->get_param(1))->get_value(time, &f);
    static_cast<Vector2ParamC*>(m_group->get_param(2))->get_value(time, v2);
    static_cast<Vector3ParamC*>(m_group->get_param(3))->get_value(time, v3);
    static_cast<ColorParamC*>(m_group->get_param(4))->get_value(time, c);
    auto* fp = static_cast<FileParamC*>(m_group->get_param(6));
    fp->get_value(time, &file, &file_time);
    // The null second argument covers a duration query made without an evaluation context.
    fp->get_file_duration(time, nullptr);
  }
  BBox2C get_bbox() override { return BBox2C(); }
  const Matrix2C* get_transform() override { return &m_transform; }

 protected:
  // Protected, so an effect cannot be deleted directly from outside and has to be released; the
  // group is released along with it.
  ~FuzzEffectC() override { release_object(m_group); }

 private:
  ParamListGroupC* m_group;
  Matrix2C m_transform;
};

// Lets the registry create a FuzzEffectC when a layer names FUZZ_EFFECT. The class type and super
// class have to say effect, since a layer does not accept other kinds.
class FuzzEffectDescC : public PluginClass::ClassDescC {
 public:
  ReleasableObjectC* create() override { return new FuzzEffectC(); }
  int get_class_type() override { return CLASS_TYPE_EFFECT; }
  ClassIdC get_class_id() override { return FUZZ_EFFECT; }
  SuperClassIdC get_super_class_id() override { return SUPERCLASS_EFFECT; }
  const char* get_name() override { return "Fuzz"; }
  const char* get_description() override { return ""; }
  const char* get_author() override { return ""; }
  const char* get_copyright() override { return ""; }
  const char* get_url() override { return ""; }
  const char* get_help_file() override { return ""; }
  int get_extension_count() override { return 0; }
  const char* get_extension(int) override { return nullptr; }
  int get_required_device_count() override { return 0; }
  const ClassIdC& get_required_device(int) override { return NULL_CLASSID; }
};

// A composition with two layers of two effects with animated parameters.
std::vector<std::uint8_t> built_document() {
  ReleasablePtr<SceneC> scene(new SceneC());
  ReleasablePtr<FileHandleC> file(new FileHandleC());
  // File references are saved as this index. The fuzz entry point maps index 0 to its folder
  // handle, so the unedited document resolves all its references.
  file->set_save_index(0);
  for (int l = 0; l < 2; ++l) {
    LayerC* layer = LayerC::create(scene.get());
    layer->get_time_segment()->add_key(0);
    layer->get_time_segment()->add_key(5000);
    for (int e = 0; e < 2; ++e) {
      auto* effect = new FuzzEffectC();
      effect->get_time_segment()->add_key(10 * e);
      effect->get_time_segment()->add_key(900);
      ParamGroupC* group = effect->get_param_group(0);
      // The flag is set before any value, so that the set_value calls below create keys at their
      // times.
      for (int i = 0; i < group->get_param_count(); ++i) group->get_param(i)->add_flags(ParamC::FLAG_ANIMATED);
      // Three keys per parameter. At t = 50, for example, the int gets 5 and the float about 7.14,
      // which is above the maximum of 5 given to that parameter.
      for (std::int32_t t : {0, 50, 70}) {
        std::int32_t iv = t / 10;
        float fv = float(t) / 7.0f;
        static_cast<IntParamC*>(group->get_param(0))->set_value(t, &iv);
        static_cast<FloatParamC*>(group->get_param(1))->set_value(t, &fv);
        static_cast<Vector2ParamC*>(group->get_param(2))->set_value(t, Vector2C(fv, -fv));
        static_cast<Vector3ParamC*>(group->get_param(3))->set_value(t, Vector3C(fv, 0, 1));
        static_cast<ColorParamC*>(group->get_param(4))->set_value(t, ColorC(0.5f, fv, 0.25f, 1));
        static_cast<FileParamC*>(group->get_param(6))->set_value(t, file.get());
      }
      auto* f = static_cast<FloatParamC*>(group->get_param(1));
      // The two effects get 2 and 3 swapped between start and end, and different key flags, so one
      // document holds several evaluation modes. get_key(1) is the key at time 50 and exists only
      // because the loop above has run.
      f->get_controller()->set_start_ort(2 + e);
      f->get_controller()->set_end_ort(3 - e);
      f->get_controller()->get_key(1)->set_flags(e == 0 ? 2 : 8);
      // The layer takes over the new effect; nothing here releases it.
      layer->insert_effect(effect);
    }
    scene->add_layer(layer);
  }
  scene->add_marker(100, "m");
  MemoryChunkWriterC writer;
  scene->save(&writer);
  return writer.get_data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The registry is given the address of this object, so it is static and lives as long as the
  // process.
  static FuzzEffectDescC desc;
  // Created on the first input and never freed, so the class is registered once and not again for
  // every input.
  static ClassRegistryC* registry = [] {
    auto* r = new ClassRegistryC();
    r->register_class(&desc);
    return r;
  }();
  static const std::vector<std::uint8_t> built = built_document();
  // Declared outside the branch because data may point into it until the function ends.
  std::vector<std::uint8_t> edited;
  if (size > 0 && (data[0] & 1) != 0) {
    edited = built;
    // Each edit takes three bytes, and i + 2 < size drops an incomplete one at the end. The input
    // 01 05 01 FF makes one edit: offset 0x0105 = 261, reduced modulo the document size, is set to
    // 0xFF. A lone odd byte loads the document unchanged.
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      const std::size_t offset = (std::size_t(data[i]) | (std::size_t(data[i + 1]) << 8)) % edited.size();
      edited[offset] = data[i + 2];
    }
    data = edited.data();
    size = edited.size();
  }
  MemoryChunkReaderC reader(registry);
  if (reader.open_memory(data, size, "", 0) != 0) return 0;
  ReleasablePtr<SceneC> scene(new SceneC());
  // The result is ignored on purpose of coverage: whatever was loaded before an error is still
  // evaluated, saved and copied below.
  scene->load(&reader);
  // Resolve every file reference to one folder handle, or to nothing.
  ReleasablePtr<FileHandleC> folder(new FileHandleC());
  // The reader recorded the address of each file pointer together with its saved index. The
  // pointers have to be filled in before render reads the file parameters.
  for (int i = 0; i < reader.get_file_patch_count(); ++i) {
    *reader.get_file_patch_address(i) = reader.get_file_patch_index(i) == 0 ? folder.get() : nullptr;
  }
  for (int l = 0; l < scene->get_layer_count(); ++l) {
    LayerC* layer = scene->get_layer(l);
    for (int e = 0; e < layer->get_effect_count(); ++e) {
      EffectC* effect = layer->get_effect(e);
      // The extremes strain time arithmetic such as subtracting a key time. In the unedited
      // document -1 lies before the first key, 0 on it, 1 between two keys and 777 after the last
      // value key at 70.
      for (std::int32_t t : {INT32_MIN, -1, 0, 1, 777, INT32_MAX}) {
        effect->get_time_segment()->is_visible(t);
        // Runs whether or not the segment is visible, so hidden effects are evaluated too. The
        // null device list and time base are fine here because FuzzEffectC::render does not use
        // them.
        effect->render(t, nullptr, nullptr);
      }
    }
  }
  MemoryChunkWriterC writer;
  scene->save(&writer);
  // create gives an empty scene, and copy then fills it with duplicates of the loaded parts.
  ReleasablePtr<SceneC> copy(scene->create());
  copy->copy(scene.get());
  return 0;
}
