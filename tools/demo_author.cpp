// Writes the embedded demo document through the document classes' own save
// operations: ten sections of eight bars, cut to the music, built from coloured
// panels (nested compositions shown through the Scene effect) that slide, pulse
// and orbit on the beat, and from pictures of our own (PNG, JPEG, JPEG-2000)
// shown through the Extended Image effect: a title, a gallery, captions and the
// credits; and engine scenes of our own played through the scene player: the
// forge in two sections, seen by its two cameras, and a machine, sparks, a hall
// and a flight, one section each, each framed by a transition and a caption.
//   demo_author <out.dmo>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/document/document_builder.h"
#include "core/document/file_chunk_writer.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/key.h"
#include "core/params/param_group.h"
#include "core/params/vector2_param.h"
#include "core/scene_plugins/scene_effect.h"
#include "core/scene_plugins/scene_importer.h"
#include "core/scene_plugins/scene_to_image_importer.h"
#include "core/values/color.h"
#include "core/values/vector2.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_device_desc.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "plugins/image/extended_image_effect.h"
#include "plugins/image/image_render_group.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/png_importer.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_player_transform.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tools/demo_scene_3d.h"
#include "tools/demo_scene_flight.h"
#include "tools/demo_scene_hall.h"
#include "tools/demo_scene_machine.h"
#include "tools/demo_scene_sparks.h"
#include "tools/demo_timing.h"
#include "tools/pictures/demo_pictures.h"

namespace {

using demo_timing::BARS_PER_SECTION;
constexpr int kBar = demo_timing::TICKS_PER_BAR;
constexpr int kBeat = kBar / demo_timing::BEATS_PER_BAR;
constexpr int kSection = kBar * BARS_PER_SECTION;
constexpr int kShowEnd = kBar * demo_timing::BAR_COUNT;
constexpr int kForever = 1 << 30;
constexpr float kW = 640.0f;
constexpr float kH = 480.0f;
constexpr float kTile = 64.0f;  // side of the plain colour panels

int section(int n) {
  return n * kSection;
}

ColorC rgb(int hex) {
  return ColorC(static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
                static_cast<float>(hex & 0xFF) / 255.0f, 1.0f);
}

void open_segment(TimeSegmentC* segment, int from, int to) {
  segment->set_start(0);
  segment->add_key(from);
  segment->add_key(to);
}

// Key interpolation: smooth (Hermite), straight or held.
enum class Ease { kSmooth, kLinear, kHold };

struct Key {
  int time;
  Vector2C value;
  Ease ease;
};

void animate(Vector2ParamC* param, const std::vector<Key>& keys, int after = AnimControllerC::ORT_HOLD) {
  param->add_flags(ParamC::FLAG_ANIMATED);
  for (const Key& k : keys) {
    param->set_value(k.time, k.value);
    if (KeyC* key = param->get_controller()->find_key(k.time))
      key->set_flags(k.ease == Ease::kHold ? KeyC::FLAG_HOLD
                                           : (k.ease == Ease::kLinear ? KeyC::FLAG_LINEAR : KeyC::FLAG_SMOOTH));
  }
  param->get_controller()->set_end_ort(after);
  param->get_controller()->prepare();
}

// The same for the other kinds of parameters an effect animates.
void put(FloatParamC* p, int time, float value) {
  p->set_value(time, &value);
}
void put(IntParamC* p, int time, int value) {
  p->set_value(time, &value);
}
void put(ColorParamC* p, int time, const ColorC& value) {
  p->set_value(time, value);
}

template <class P, class V>
struct TypedKey {
  int time;
  V value;
  Ease ease;
};

template <class P, class V>
void animate_keys(P* param, const std::vector<TypedKey<P, V>>& keys, int after = AnimControllerC::ORT_HOLD) {
  param->add_flags(ParamC::FLAG_ANIMATED);
  for (const auto& k : keys) {
    put(param, k.time, k.value);
    if (KeyC* key = param->get_controller()->find_key(k.time))
      key->set_flags(k.ease == Ease::kHold ? KeyC::FLAG_HOLD
                                           : (k.ease == Ease::kLinear ? KeyC::FLAG_LINEAR : KeyC::FLAG_SMOOTH));
  }
  param->get_controller()->set_end_ort(after);
  param->get_controller()->prepare();
}
using AngleKey = TypedKey<FloatParamC, float>;
using ColorKey = TypedKey<ColorParamC, ColorC>;

Vector2C v(float x, float y) {
  return Vector2C(x, y);
}

class DemoAuthorC {
 public:
  DemoAuthorC() : m_files(new FileListC()), m_scene(new SceneC()) {
    m_scene->set_name("SilverFathom");
    m_scene->set_tempo(demo_timing::BEATS_PER_MINUTE, 4, 2);
    m_scene->set_layout_size(640, 480);
    m_scene->set_layout_color(rgb(0x040A14));
    m_scene->set_end_time(demo_timing::MUSIC_END_TICKS);
  }
  ~DemoAuthorC() {
    m_scene->release();
    m_files->release();
  }

  // A plain panel: a nested composition with nothing in it but its layout colour.
  FileHandleC* tile(int hex) {
    SceneImporterC* importer = new SceneImporterC();
    importer->create_new(nullptr);
    SceneC* s = importer->get_scene();
    s->set_layout_size(static_cast<int>(kTile), static_cast<int>(kTile));
    s->set_layout_color(rgb(hex));
    s->set_end_time(kForever);
    return add(importer);
  }

  // A nested composition of the given size and colour; fill it through layer().
  FileHandleC* composition(int width, int height, int hex, SceneC** out) {
    SceneImporterC* importer = new SceneImporterC();
    importer->create_new(nullptr);
    SceneC* s = importer->get_scene();
    s->set_layout_size(width, height);
    s->set_layout_color(rgb(hex));
    s->set_end_time(kForever);
    *out = s;
    return add(importer);
  }

  // The composition in the file as a picture, through the Scene to Image importer.
  FileHandleC* picture_of(FileHandleC* composition_file) {
    SceneToImageImporterC* importer = new SceneToImageImporterC();
    importer->create_new(nullptr);
    importer->set_scene_file(composition_file);
    return add(importer);
  }

  // An Extended Image effect showing a picture, turning once every turn_ticks.
  static ExtendedImageEffectC* spinning_picture(LayerC* l, FileHandleC* picture, int from, int to, Vector2C at,
                                                Vector2C scale, int turn_ticks) {
    ExtendedImageEffectC* e = new ExtendedImageEffectC();
    open_segment(e->get_time_segment(), from, to);
    ParamGroupC* transform = e->get_param_group(0);
    static_cast<Vector2ParamC*>(transform->get_param(0))->set_value(0, at);
    static_cast<Vector2ParamC*>(transform->get_param(3))->set_value(0, scale);
    auto* rotation = static_cast<FloatParamC*>(transform->get_param(2));
    rotation->add_flags(ParamC::FLAG_ANIMATED);
    const float start_angle = 0.0f;
    const float end_angle = 360.0f;
    rotation->set_value(from, &start_angle);
    rotation->set_value(from + turn_ticks, &end_angle);
    for (int i = 0; i < rotation->get_controller()->get_key_count(); ++i)
      rotation->get_controller()->get_key(i)->set_flags(KeyC::FLAG_LINEAR);
    rotation->get_controller()->set_end_ort(AnimControllerC::ORT_LOOP);
    rotation->get_controller()->prepare();
    static_cast<FileParamC*>(e->get_param_group(1)->get_param(1))->set_value(0, picture);
    drawable(e);
    l->insert_effect(e);
    return e;
  }

  // A picture of our own in the importer of its format (".png" or JPEG / JPEG-2000).
  FileHandleC* picture(const pictures::DemoPictureC& file) {
    const std::string& name = file.file_name;
    PictureImporterC* importer = nullptr;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
      importer = new PngImporterC();
    else
      importer = new JpgImporterC();
    if (!importer->import_memory(name.c_str(), file.bytes.data(), file.bytes.size())) {
      std::fprintf(stderr, "demo_author: cannot import %s\n", name.c_str());
      m_ok = false;
    }
    return add(importer);
  }

  // An engine scene, kept in the document as its scene stream.
  FileHandleC* engine_scene(const RefPtr<Node>& root, const char* name) {
    OxaSceneImporterC* importer = new OxaSceneImporterC();
    importer->set_root(root.Get(), name);
    if (importer->get_camera_count() == 0) m_ok = false;
    return add(importer);
  }

  // A scene player over the whole layout seeing the scene through a camera; its
  // Scene change exports the scene's Veld tracks into the effect's registry. The
  // player is given show time, so the shift makes the scene read scene_start at
  // the segment's opening.
  OxaPlayerEffectC* player(LayerC* l, FileHandleC* scene, int from, int to, int camera, float time_scale,
                           float scene_start) {
    resolve_pictures(scene);
    OxaPlayerEffectC* e = new OxaPlayerEffectC();
    open_segment(e->get_time_segment(), from, to);
    const float time_shift =
        scene_start - static_cast<float>(from) / static_cast<float>(demo_timing::TICKS_PER_SECOND) * time_scale;
    ParamGroupC* transform = e->get_param_group(0);
    static_cast<Vector2ParamC*>(transform->get_param(OxaPlayerTransformC::POSITION))->set_value(0, v(kW / 2, kH / 2));
    put(static_cast<FloatParamC*>(transform->get_param(OxaPlayerTransformC::TIME_SCALE)), 0, time_scale);
    put(static_cast<FloatParamC*>(transform->get_param(OxaPlayerTransformC::TIME_SHIFT)), 0, time_shift);
    ParamGroupC* attributes = e->get_attributes_group();
    static_cast<Vector2ParamC*>(attributes->get_param(OxaPlayerAttributesC::SIZE))->set_value(0, v(kW, kH));
    e->accept_file(0, scene);
    put(static_cast<IntParamC*>(attributes->get_param(OxaPlayerAttributesC::CAMERA)), 0, camera);
    l->insert_effect(e);
    return e;
  }

  // The scene's pictures name document files; the player's exported picture
  // parameters start from the files found here.
  void resolve_pictures(FileHandleC* scene) {
    auto* importer = dynamic_cast<OxaSceneImporterC*>(scene->get_importable());
    if (importer == nullptr || !importer->get_root()) return;
    Stream stream;
    stream.AddTopLevel(importer->get_root().Get());
    PlayerContext record(PlayerContext::CONTEXT_PREPARE);
    record.file_list = m_files;
    ScopedPlayerContext pushed(&record);
    stream.ResolveHostFiles(&record);
  }

  // Groups of the Extended Image effect and the parameters set here.
  static constexpr int kTransformGroup = 0;
  static constexpr int kAttributesGroup = 1;
  static constexpr int kRenderGroup = 2;
  static constexpr int kBorderGroup = 3;
  static constexpr int kBlurGroup = 4;
  static constexpr int kBlending = 3;
  static constexpr int kScissorTest = 31;
  static constexpr int kMaskOff = 1;  // the masks' second label
  static constexpr int kCullFace = 45;

  // Both faces of the quad are drawn (the Render group culls it by default), and the
  // scissor rectangle the effect sets stays on, so that pictures larger than the
  // layout keep out of the letterbox.
  static void drawable(ExtendedImageEffectC* e) {
    set_int(e, kRenderGroup, kCullFace, 0);
    set_int(e, kRenderGroup, kScissorTest, -1);
  }

  static IntParamC* int_param(ExtendedImageEffectC* e, int group, int id) {
    return static_cast<IntParamC*>(e->get_param_group(group)->get_param(id));
  }
  static void set_int(ExtendedImageEffectC* e, int group, int id, int value) { put(int_param(e, group, id), 0, value); }
  static void set_float(ExtendedImageEffectC* e, int group, int id, float value) {
    put(static_cast<FloatParamC*>(e->get_param_group(group)->get_param(id)), 0, value);
  }
  static Vector2ParamC* image_position(ExtendedImageEffectC* e) {
    return static_cast<Vector2ParamC*>(e->get_param_group(kTransformGroup)->get_param(ExtendedImageEffectC::POSITION));
  }
  static Vector2ParamC* image_scale(ExtendedImageEffectC* e) {
    return static_cast<Vector2ParamC*>(e->get_param_group(kTransformGroup)->get_param(ExtendedImageEffectC::SCALE));
  }
  static FloatParamC* image_rotation(ExtendedImageEffectC* e) {
    return static_cast<FloatParamC*>(e->get_param_group(kTransformGroup)->get_param(ExtendedImageEffectC::ROTATION));
  }
  static ColorParamC* fill_color(ExtendedImageEffectC* e) {
    return static_cast<ColorParamC*>(e->get_param_group(kAttributesGroup)->get_param(0));
  }

  // An Extended Image effect showing the picture at a place, scaled; alpha pictures
  // (and faded ones) blend over what lies below.
  static ExtendedImageEffectC* image(LayerC* l, FileHandleC* picture, int from, int to, Vector2C at, Vector2C scale,
                                     bool blend) {
    ExtendedImageEffectC* e = new ExtendedImageEffectC();
    open_segment(e->get_time_segment(), from, to);
    image_position(e)->set_value(0, at);
    image_scale(e)->set_value(0, scale);
    static_cast<FileParamC*>(e->get_param_group(kAttributesGroup)->get_param(1))->set_value(0, picture);
    drawable(e);
    set_int(e, kRenderGroup, kBlending, blend ? 1 : 0);
    // Flat pictures leave the depth buffer to the scenes drawn over them.
    set_int(e, kRenderGroup, ImageRenderGroupC::DEPTH_MASK, kMaskOff);
    l->insert_effect(e);
    return e;
  }

  // A solid frame of the given size around the picture.
  static void border(ExtendedImageEffectC* e, int hex, int size) {
    set_int(e, kBorderGroup, 0, 1);
    static_cast<ColorParamC*>(e->get_param_group(kBorderGroup)->get_param(1))->set_value(0, rgb(hex));
    set_int(e, kBorderGroup, 2, size);
  }

  // Echoes looking back in time, each step_ticks earlier and alpha_step fainter,
  // evenly stepped: a trail behind anything that moves.
  static void time_trail(ExtendedImageEffectC* e, int frames, int step_ticks, float alpha_step) {
    set_int(e, kBlurGroup, 0, 1);
    set_int(e, kBlurGroup, 1, 1);
    set_int(e, kBlurGroup, 2, frames);
    set_int(e, kBlurGroup, 3, step_ticks);
    set_int(e, kBlurGroup, 4, 1);
    set_float(e, kBlurGroup, 5, alpha_step);
    set_int(e, kBlurGroup, 6, 1);
  }

  // Echoes turned evenly from one angle towards another about the picture's centre.
  static void rotation_fan(ExtendedImageEffectC* e, int frames, float from_angle, float to_angle, float alpha_step) {
    set_int(e, kBlurGroup, 0, 1);
    set_int(e, kBlurGroup, 7, 1);
    set_int(e, kBlurGroup, 8, frames);
    set_float(e, kBlurGroup, 9, from_angle);
    set_float(e, kBlurGroup, 10, to_angle);
    set_int(e, kBlurGroup, 11, 1);
    set_float(e, kBlurGroup, 12, alpha_step);
    set_int(e, kBlurGroup, 13, 1);
  }

  static LayerC* layer(SceneC* scene, const char* name, int from, int to) {
    LayerC* l = LayerC::create(scene);
    l->set_name(name);
    open_segment(l->get_time_segment(), from, to);
    scene->add_layer(l);
    return l;
  }

  // A Scene effect on the layer showing the file centred at a place, scaled; effects
  // added later draw above the earlier ones.
  static SceneEffectC* panel(LayerC* l, FileHandleC* file, int from, int to, Vector2C at, Vector2C scale) {
    SceneEffectC* e = new SceneEffectC();
    open_segment(e->get_time_segment(), from, to);
    position(e)->set_value(0, at);
    size(e)->set_value(0, scale);
    static_cast<FileParamC*>(e->get_param_group(1)->get_param(0))->set_value(0, file);
    l->insert_effect(e);
    return e;
  }
  static Vector2ParamC* position(SceneEffectC* e) {
    return static_cast<Vector2ParamC*>(e->get_param_group(0)->get_param(0));
  }
  static Vector2ParamC* size(SceneEffectC* e) {
    return static_cast<Vector2ParamC*>(e->get_param_group(0)->get_param(1));
  }

  SceneC* main() { return m_scene; }

  bool write(const char* path) {
    FileChunkWriterC writer;
    if (writer.open(path) != 0) return false;
    DocumentBuilderC builder(&writer);
    int r = builder.write_signature();
    if (r == 0) r = builder.write_creator("SilverFathom demo author");
    if (r == 0) r = builder.write_music_file_name("music.mp3");
    OpenGLDeviceDescC* desc = opengl_device_desc();
    ReleasableObjectC* device = desc->create();
    auto* editable = dynamic_cast<EditableC*>(device);
    if (r == 0) r = builder.begin_device(desc->get_class_id(), desc->get_name());
    if (r == 0 && editable) r = editable->save(&writer);
    if (r == 0) r = builder.end_chunk();
    release_object(device);
    for (FileHandleC* h : m_handles) {
      ImportableC* importer = h->get_importable();
      if (r == 0) r = builder.write_file_entry(importer->get_class_id(), importer->get_class_name(), importer);
    }
    if (r == 0) r = builder.write_composition(m_scene);
    const int closed = writer.close();
    return m_ok && r == 0 && closed == 0;
  }

 private:
  FileHandleC* add(ImportableC* importer) {
    FileHandleC* h = m_files->add_file(importer, nullptr);
    h->set_save_index(static_cast<int>(m_handles.size()));
    m_handles.push_back(h);
    return h;
  }

  FileListC* m_files;
  SceneC* m_scene;
  std::vector<FileHandleC*> m_handles;
  bool m_ok = true;
};

Vector2C cover() {
  return v(kW / kTile, kH / kTile);
}  // a panel over the whole layout

enum class Edge { kTop, kBottom, kLeft, kRight };

// A panel along an edge of the layout, as deep (in pixels) as its keys say at
// their times; it grows and shrinks from that edge and never leaves the layout.
SceneEffectC* edge_panel(LayerC* l, FileHandleC* file, int from, int to, Edge edge,
                         const std::vector<std::pair<int, float>>& depths, Ease ease) {
  const bool across = edge == Edge::kTop || edge == Edge::kBottom;
  auto place = [edge](float d) {
    switch (edge) {
      case Edge::kTop:
        return v(kW / 2, kH - d / 2);
      case Edge::kBottom:
        return v(kW / 2, d / 2);
      case Edge::kLeft:
        return v(d / 2, kH / 2);
      case Edge::kRight:
        break;
    }
    return v(kW - d / 2, kH / 2);
  };
  auto extent = [across](float d) { return across ? v(kW / kTile, d / kTile) : v(d / kTile, kH / kTile); };
  SceneEffectC* e = DemoAuthorC::panel(l, file, from, to, place(depths.front().second), extent(depths.front().second));
  if (depths.size() > 1) {
    std::vector<Key> at;
    std::vector<Key> size;
    for (const auto& [time, d] : depths) {
      at.push_back({time, place(d), ease});
      size.push_back({time, extent(d), ease});
    }
    animate(DemoAuthorC::position(e), at);
    animate(DemoAuthorC::size(e), size);
  }
  return e;
}

// Bars of the given depth at the top and bottom, with a thin rule along their inner edges.
void frame_bars(LayerC* l, FileHandleC* bar, FileHandleC* rule, int from, int to, float depth) {
  for (const Edge edge : {Edge::kTop, Edge::kBottom}) {
    edge_panel(l, bar, from, to, edge, {{from, depth}}, Ease::kLinear);
    const float y = edge == Edge::kTop ? kH - depth : depth;
    DemoAuthorC::panel(l, rule, from, to, v(kW / 2, y), v(kW / kTile, 2.0f / kTile));
  }
}

// A section's caption: it slides in and fades up on the beat after the first bar,
// holds, and fades out by the end of the fourth bar.
void caption(LayerC* l, FileHandleC* picture, int s, Vector2C at, float scale) {
  using A = DemoAuthorC;
  ExtendedImageEffectC* e = A::image(l, picture, s + kBar, s + 4 * kBar, at, v(scale, scale), true);
  animate(A::image_position(e),
          {{s + kBar, v(at.x - 32.0f, at.y), Ease::kSmooth}, {s + kBar + kBeat, at, Ease::kLinear}});
  animate_keys(A::fill_color(e), std::vector<ColorKey>{{s + kBar, ColorC(1, 1, 1, 0), Ease::kLinear},
                                                       {s + kBar + kBeat, ColorC(1, 1, 1, 1), Ease::kLinear},
                                                       {s + 3 * kBar, ColorC(1, 1, 1, 1), Ease::kLinear},
                                                       {s + 4 * kBar, ColorC(1, 1, 1, 0), Ease::kLinear}});
}

void build(DemoAuthorC& a) {
  SceneC* m = a.main();
  const int palette[6] = {0x0B1E3A, 0x0D3B46, 0x3A1646, 0x1B2D5C, 0x4A0F1E, 0x101828};
  FileHandleC* silver = a.tile(0xDCE6EE);
  FileHandleC* cyan = a.tile(0x3FD0D8);
  FileHandleC* gold = a.tile(0xFFD23F);
  FileHandleC* coral = a.tile(0xFF6B5A);
  FileHandleC* violet = a.tile(0x9B6BFF);
  FileHandleC* white = a.tile(0xFFFFFF);
  std::vector<FileHandleC*> grounds;
  for (int hex : palette) grounds.push_back(a.tile(hex));

  FileHandleC* forge = a.engine_scene(demo_scene_3d::build_forge(), "forge.oxa");
  FileHandleC* machine = a.engine_scene(demo_scene_machine::build_machine(), "machine.oxa");
  FileHandleC* sparks = a.engine_scene(demo_scene_sparks::build_sparks(), "sparks.oxa");
  FileHandleC* hall = a.engine_scene(demo_scene_hall::build_hall(), "hall.oxa");
  FileHandleC* flight = a.engine_scene(demo_scene_flight::build_flight(), "flight.oxa");
  // Colours of the frames around the scenes.
  FileHandleC* steel = a.tile(0x0E1622);
  FileHandleC* doors = a.tile(0x221A2C);
  FileHandleC* night = a.tile(0x05070C);
  FileHandleC* horizon = a.tile(0xFFB36B);

  // A small composition of its own: a window with drifting bars, shown several times.
  SceneC* window_scene = nullptr;
  FileHandleC* window = a.composition(320, 240, 0x16324F, &window_scene);
  {
    LayerC* l = DemoAuthorC::layer(window_scene, "drift", 0, kForever);
    FileHandleC* bars[3] = {gold, cyan, coral};
    for (int i = 0; i < 3; ++i) {
      const float y = 60.0f + 60.0f * static_cast<float>(i);
      const Vector2C a = v(70.0f + 90.0f * static_cast<float>(i), y);
      const Vector2C b = v(250.0f - 90.0f * static_cast<float>(i), y);
      SceneEffectC* e = DemoAuthorC::panel(l, bars[i], 0, kForever, a, v(1.6f, 0.4f));
      animate(DemoAuthorC::position(e),
              {{0, a, Ease::kSmooth}, {2 * kBar, b, Ease::kSmooth}, {4 * kBar, a, Ease::kSmooth}},
              AnimControllerC::ORT_LOOP);
    }
  }

  FileHandleC* window_picture = a.picture_of(window);

  // Our pictures, by file name: sky.png, plasma.jpg, plasma2.jpg, rings.jp2,
  // tiles.j2k, title.png, credits.png, sparkle.png.
  std::map<std::string, FileHandleC*> pic;
  for (const pictures::DemoPictureC& p : pictures::demo_pictures()) pic[p.file_name] = a.picture(p);
  using A = DemoAuthorC;

  // Sections, each a layer whose segment opens and closes on its bar lines. The
  // first layer added draws on top; in a layer, each effect draws over the earlier ones.
  // 9: Dusk. The ground shrinks into a last silver line that closes to a point.
  {
    const int s = section(9);
    LayerC* l = DemoAuthorC::layer(m, "dusk", s, kShowEnd);
    SceneEffectC* ground = DemoAuthorC::panel(l, grounds[5], s, kShowEnd, v(320, 240), cover());
    animate(DemoAuthorC::size(ground),
            {{s + 4 * kBar, cover(), Ease::kSmooth}, {kShowEnd - 2 * kBar, v(0.0f, 0.0f), Ease::kSmooth}});
    for (int i = 0; i < 3; ++i) {
      const Vector2C at = v(160.0f + 160.0f * static_cast<float>(i), 240);
      SceneEffectC* w = DemoAuthorC::panel(l, window, s + i * kBar, s + (4 + i) * kBar, at, v(0.3f, 0.3f));
      animate(DemoAuthorC::position(w),
              {{s + i * kBar, at, Ease::kSmooth}, {s + (4 + i) * kBar, v(320, 240), Ease::kSmooth}});
    }
    SceneEffectC* line = DemoAuthorC::panel(l, silver, s, kShowEnd, v(320, 240), v(8.0f, 0.06f));
    animate(DemoAuthorC::size(line), {{s, v(8.0f, 0.06f), Ease::kSmooth},
                                      {s + 4 * kBar, v(6.0f, 0.05f), Ease::kSmooth},
                                      {kShowEnd - kBeat, v(0.0f, 0.02f), Ease::kLinear}});
    // The credits rise below the line over two bars, hold, and fade with the last chord.
    ExtendedImageEffectC* credits = A::image(l, pic["credits.png"], s, kShowEnd, v(320, 130), v(0.85f, 0.85f), true);
    animate(A::image_position(credits), {{s, v(320, -140), Ease::kSmooth},
                                         {s + 2 * kBar, v(320, 130), Ease::kLinear},
                                         {s + 6 * kBar, v(320, 130), Ease::kLinear},
                                         {kShowEnd, v(320, 160), Ease::kLinear}});
    animate_keys(A::fill_color(credits), std::vector<ColorKey>{{s + 6 * kBar, ColorC(1, 1, 1, 1), Ease::kLinear},
                                                               {kShowEnd - kBeat, ColorC(1, 1, 1, 0), Ease::kLinear}});
  }
  // 8: Mosaic. A grid of panels that flash in a checkerboard on every beat, around
  // the window composition as a turning picture, which grows to fill the screen; over them the engine
  // scene seen from above, running at double speed half a beat ahead.
  {
    const int s = section(8);
    LayerC* l = DemoAuthorC::layer(m, "mosaic", s, s + kSection);
    DemoAuthorC::panel(l, grounds[4], s, s + kSection, v(320, 240), cover());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool even = (x + y) % 2 == 0;
        FileHandleC* f = even ? violet : coral;
        const Vector2C at = v(40.0f + 80.0f * x, 40.0f + 80.0f * y);
        SceneEffectC* e = DemoAuthorC::panel(l, f, s, s + kSection, at, v(1.1f, 1.1f));
        std::vector<Key> keys;
        for (int b = 0; b < BARS_PER_SECTION * 4; ++b) {
          const bool on = (b % 2 == 0) == even;
          keys.push_back({s + b * kBeat, on ? v(1.15f, 1.15f) : v(0.35f, 0.35f), Ease::kHold});
        }
        animate(DemoAuthorC::size(e), keys);
      }
    // At the centre, the window composition as a picture, turning once in two bars
    // while it grows to fill the screen.
    ExtendedImageEffectC* centre =
        DemoAuthorC::spinning_picture(l, window_picture, s, s + kSection, v(320, 240), v(0.5f, 0.5f), 2 * kBar);
    A::border(centre, 0xDCE6EE, 6);
    A::set_int(centre, A::kRenderGroup, A::kBlending, 1);
    A::rotation_fan(centre, 4, -36.0f, 36.0f, 0.2f);
    animate(A::image_scale(centre), {{s, v(0.5f, 0.5f), Ease::kSmooth},
                                     {s + 4 * kBar, v(1.0f, 1.0f), Ease::kSmooth},
                                     {s + 7 * kBar, v(2.0f, 2.0f), Ease::kSmooth}});
    a.player(l, forge, s, s + kSection, demo_scene_3d::CAMERA_PLAN, 2.0f, demo_scene_3d::BEAT_SECONDS / 2);
  }
  // The four scenes of the middle each play once from their start over the whole
  // layout through their main camera, on a ground of their own, opened by a
  // transition on the beat and named by a caption over bars 1 to 4.
  // 7: Flight, the lift. A wipe the colour of the horizon rises off the screen on
  // the first two beats over a terrain flown over; cinema bars frame it and close
  // to a slit on the last beat, cutting to the mosaic.
  {
    const int s = section(7);
    LayerC* l = DemoAuthorC::layer(m, "flight", s, s + kSection);
    ExtendedImageEffectC* sky = A::image(l, pic["sky.png"], s, s + kSection, v(320, 240), v(2.5f, 1.875f), false);
    animate(A::image_scale(sky), {{s, v(2.5f, 1.875f), Ease::kLinear}, {s + kSection, v(3.0f, 2.25f), Ease::kLinear}});
    a.player(l, flight, s, s + kSection, demo_scene_flight::CAMERA_MAIN, 1.0f, 0.0f);
    edge_panel(l, horizon, s, s + 2 * kBeat, Edge::kTop, {{s, kH}, {s + 2 * kBeat, 0.0f}}, Ease::kSmooth);
    frame_bars(l, night, coral, s, s + kSection, 48.0f);
    for (const Edge edge : {Edge::kTop, Edge::kBottom})
      edge_panel(l, night, s + kSection - kBeat, s + kSection, edge,
                 {{s + kSection - kBeat, 48.0f}, {s + kSection, (kH - 16.0f) / 2}}, Ease::kLinear);
    caption(l, pic["flight.png"], s, v(130, 24), 0.6f);
  }
  // 6: Hall, the breakdown. Two doors part slowly over the first bar onto a lit
  // hall with its floor; nothing else moves over it but the caption.
  {
    const int s = section(6);
    LayerC* l = DemoAuthorC::layer(m, "hall", s, s + kSection);
    ExtendedImageEffectC* ground = A::image(l, pic["tiles.j2k"], s, s + kSection, v(320, 240), v(5.0f, 5.0f), false);
    A::fill_color(ground)->set_value(0, ColorC(0.34f, 0.27f, 0.24f, 1));
    a.player(l, hall, s, s + kSection, demo_scene_hall::CAMERA_MAIN, 1.0f, 0.0f);
    for (const Edge edge : {Edge::kLeft, Edge::kRight}) {
      // A door with a silver edge, from ajar to gone.
      edge_panel(l, doors, s, s + kBar, edge, {{s, kW / 2 - 24.0f}, {s + kBar, 0.0f}}, Ease::kSmooth);
      SceneEffectC* rim = DemoAuthorC::panel(l, silver, s, s + kBar, v(0, 240), v(3.0f / kTile, kH / kTile));
      const float dir = edge == Edge::kLeft ? -1.0f : 1.0f;
      animate(DemoAuthorC::position(rim), {{s, v(kW / 2 + dir * 25.0f, 240), Ease::kSmooth},
                                           {s + kBar, v(kW / 2 + dir * 322.0f, 240), Ease::kSmooth}});
    }
    caption(l, pic["hall.png"], s, v(150, 60), 0.75f);
  }
  // 5: Sparks, where the lead comes in. A white flash over nine tenths of the
  // screen closes to a point on the first beat; a thin cyan frame kicks on every
  // beat around the effects.
  {
    const int s = section(5);
    LayerC* l = DemoAuthorC::layer(m, "sparks", s, s + kSection);
    ExtendedImageEffectC* ground = A::image(l, pic["plasma.jpg"], s, s + kSection, v(320, 240), v(3.2f, 3.2f), false);
    A::fill_color(ground)->set_value(0, ColorC(0.16f, 0.1f, 0.26f, 1));
    animate_keys(A::image_rotation(ground),
                 std::vector<AngleKey>{{s, 0.0f, Ease::kLinear}, {s + kSection, -30.0f, Ease::kLinear}});
    a.player(l, sparks, s, s + kSection, demo_scene_sparks::CAMERA_MAIN, 1.0f, 0.0f);
    const Vector2C burst = v(0.9f * kW / kTile, 0.9f * kH / kTile);
    SceneEffectC* flash = DemoAuthorC::panel(l, white, s, s + kBeat, v(320, 240), burst);
    animate(DemoAuthorC::size(flash), {{s, burst, Ease::kLinear}, {s + kBeat, v(0.0f, 0.0f), Ease::kLinear}});
    // Each side of the frame: 6 pixels thick on the beat, thinning to 2 by the off-beat.
    const float inset = 14.0f;
    for (int side = 0; side < 4; ++side) {
      const bool across = side < 2;
      const Vector2C at = across ? v(320, side ? kH - inset : inset) : v(side == 3 ? kW - inset : inset, 240);
      const float length = (across ? kW : kH) - 2.0f * inset + 6.0f;
      auto thick = [&](float px) { return across ? v(length / kTile, px / kTile) : v(px / kTile, length / kTile); };
      SceneEffectC* e = DemoAuthorC::panel(l, cyan, s + kBeat, s + kSection, at, thick(2.0f));
      animate(DemoAuthorC::size(e),
              {{s + kBeat, thick(6.0f), Ease::kLinear},
               {s + kBeat + kBeat / 2, thick(2.0f), Ease::kHold},
               {s + 2 * kBeat, thick(6.0f), Ease::kLinear}},
              AnimControllerC::ORT_LOOP);
    }
    caption(l, pic["sparks.png"], s, v(150, 64), 0.75f);
  }
  // 4: Machine. Shutters open in two steps on the first two beats and stay as
  // bars with gold rules around the machine at work.
  {
    const int s = section(4);
    LayerC* l = DemoAuthorC::layer(m, "machine", s, s + kSection);
    ExtendedImageEffectC* ground = A::image(l, pic["rings.jp2"], s, s + kSection, v(320, 240), v(3.2f, 3.2f), false);
    A::fill_color(ground)->set_value(0, ColorC(0.3f, 0.36f, 0.45f, 1));
    animate_keys(A::image_rotation(ground),
                 std::vector<AngleKey>{{s, 0.0f, Ease::kLinear}, {s + kSection, -90.0f, Ease::kLinear}});
    a.player(l, machine, s, s + kSection, demo_scene_machine::CAMERA_MAIN, 1.0f, 0.0f);
    // A slit of 80 pixels, then one of 240, then the bars.
    for (const Edge edge : {Edge::kTop, Edge::kBottom})
      edge_panel(l, steel, s, s + 2 * kBeat, edge, {{s, 200.0f}, {s + kBeat, 120.0f}, {s + 2 * kBeat, 32.0f}},
                 Ease::kHold);
    frame_bars(l, steel, gold, s + 2 * kBeat, s + kSection, 32.0f);
    caption(l, pic["machine.png"], s, v(150, 76), 0.75f);
  }
  // 3: Orbit. Four panels circle the centre (smooth keys, looped) as the claps come in;
  // over them the engine scene: a turning core in a ring of blinking gems.
  {
    const int s = section(3);
    LayerC* l = DemoAuthorC::layer(m, "orbit", s, s + kSection);
    ExtendedImageEffectC* ground = A::image(l, pic["tiles.j2k"], s, s + kSection, v(320, 240), v(6.5f, 6.5f), false);
    A::fill_color(ground)->set_value(0, ColorC(0.7f, 0.45f, 0.85f, 1));
    animate_keys(A::image_rotation(ground),
                 std::vector<AngleKey>{{s, 0.0f, Ease::kLinear}, {s + kSection, -45.0f, Ease::kLinear}});
    FileHandleC* movers[4] = {gold, cyan, coral, white};
    for (int i = 0; i < 4; ++i) {
      SceneEffectC* e = DemoAuthorC::panel(l, movers[i], s, s + kSection, v(320, 240), v(0.6f, 0.6f));
      std::vector<Key> keys;
      for (int k = 0; k <= 8; ++k) {
        const float angle = 6.2831853f * (static_cast<float>(k) / 8.0f + static_cast<float>(i) / 4.0f);
        keys.push_back(
            {s + k * kBeat, v(320.0f + 180.0f * std::cos(angle), 240.0f + 150.0f * std::sin(angle)), Ease::kSmooth});
      }
      animate(DemoAuthorC::position(e), keys, AnimControllerC::ORT_LOOP);
      std::vector<Key> pulse;
      for (int b = 0; b <= 4; ++b)
        pulse.push_back({s + b * kBeat, b % 2 ? v(0.5f, 0.5f) : v(0.8f, 0.8f), Ease::kSmooth});
      animate(DemoAuthorC::size(e), pulse, AnimControllerC::ORT_LOOP);
    }
    a.player(l, forge, s, s + kSection, demo_scene_3d::CAMERA_ORBIT, 1.0f, 0.0f);
  }
  // 2: Gallery. Four pictures in frames, one in each of the three formats' importers
  // (JPEG, JPEG-2000 file and code stream), slide in on successive bars with a
  // trail, sway on the beat, and gather, turning, at the centre in the last bar.
  {
    const int s = section(2);
    LayerC* l = DemoAuthorC::layer(m, "gallery", s, s + kSection);
    ExtendedImageEffectC* ground = A::image(l, pic["plasma2.jpg"], s, s + kSection, v(320, 240), v(3.2f, 3.2f), false);
    animate_keys(A::image_rotation(ground),
                 std::vector<AngleKey>{{s, 0.0f, Ease::kLinear}, {s + kSection, 45.0f, Ease::kLinear}});
    A::fill_color(ground)->set_value(0, ColorC(0.35f, 0.35f, 0.45f, 1));
    const char* names[4] = {"plasma.jpg", "rings.jp2", "tiles.j2k", "sky.png"};
    const float scales[4] = {0.75f, 0.75f, 1.5f, 0.75f};
    // Layout y runs upwards: the first picture lands top left.
    const Vector2C homes[4] = {v(165, 355), v(475, 355), v(165, 125), v(475, 125)};
    const Vector2C from[4] = {v(-200, 355), v(840, 355), v(-200, 125), v(840, 125)};
    for (int i = 0; i < 4; ++i) {
      const int in = s + i * kBar;
      const float tilt = i % 2 ? -6.0f : 6.0f;
      const float sc = scales[i];
      ExtendedImageEffectC* e = A::image(l, pic[names[i]], in, s + kSection, from[i], v(sc, sc), true);
      A::border(e, 0xDCE6EE, 5);
      A::time_trail(e, 5, 90, 0.18f);
      // Linear keys around the resting bars keep smooth keys from overshooting.
      animate(A::image_position(e), {{in, from[i], Ease::kSmooth},
                                     {in + kBar, homes[i], Ease::kLinear},
                                     {s + 7 * kBar, homes[i], Ease::kLinear},
                                     {s + kSection, v(320, 240), Ease::kSmooth}});
      animate_keys(A::image_rotation(e), std::vector<AngleKey>{{in, tilt * 5.0f, Ease::kSmooth},
                                                               {in + kBar, tilt, Ease::kLinear},
                                                               {s + 7 * kBar, tilt, Ease::kLinear},
                                                               {s + kSection, tilt + 180.0f, Ease::kSmooth}});
      std::vector<Key> bounce;
      for (int b = 0; b <= 2; ++b)
        bounce.push_back({in + b * kBeat, b % 2 ? v(sc * 0.94f, sc * 0.94f) : v(sc, sc), Ease::kSmooth});
      animate(A::image_scale(e), bounce, AnimControllerC::ORT_LOOP);
    }
  }
  // 1: Pulse. Over the sky picture, eight columns rise and fall in a wave, one beat
  // apart in eighths, while two sparkles sweep across with their trails.
  {
    const int s = section(1);
    LayerC* l = DemoAuthorC::layer(m, "pulse", s, s + kSection);
    ExtendedImageEffectC* sky = A::image(l, pic["sky.png"], s, s + kSection, v(320, 240), v(2.5f, 1.875f), false);
    animate(A::image_scale(sky), {{s, v(2.5f, 1.875f), Ease::kSmooth}, {s + kSection, v(2.9f, 2.2f), Ease::kSmooth}});
    for (int i = 0; i < 8; ++i) {
      SceneEffectC* e =
          DemoAuthorC::panel(l, i % 2 ? cyan : silver, s, s + kSection, v(50.0f + 77.0f * i, 240), v(0.6f, 1.0f));
      const int phase = i * kBeat / 8;
      animate(DemoAuthorC::size(e),
              {{s + phase, v(0.6f, 5.5f), Ease::kLinear},
               {s + phase + kBeat / 2, v(0.6f, 1.0f), Ease::kSmooth},
               {s + phase + kBeat, v(0.6f, 5.5f), Ease::kLinear}},
              AnimControllerC::ORT_LOOP);
    }
    for (int i = 0; i < 2; ++i) {
      const float y = i ? 380.0f : 100.0f;
      const Vector2C left = v(-40, y);
      const Vector2C right = v(680, y);
      ExtendedImageEffectC* e = A::image(l, pic["sparkle.png"], s, s + kSection, i ? right : left, v(1.2f, 1.2f), true);
      A::time_trail(e, 8, 48, 0.11f);
      animate(A::image_position(e),
              {{s + i * kBar, i ? right : left, Ease::kSmooth},
               {s + i * kBar + 2 * kBar, i ? left : right, Ease::kSmooth},
               {s + i * kBar + 4 * kBar, i ? right : left, Ease::kSmooth}},
              AnimControllerC::ORT_LOOP);
      animate_keys(A::image_rotation(e),
                   std::vector<AngleKey>{{s, 0.0f, Ease::kLinear}, {s + kBar, 360.0f, Ease::kLinear}},
                   AnimControllerC::ORT_LOOP);
    }
  }
  // 0: Dawn. A silver line opens across the screen; the title fades in above it
  // and squares land on it beat by beat while a sparkle runs along it.
  {
    const int s = section(0);
    LayerC* l = DemoAuthorC::layer(m, "dawn", s, s + kSection);
    DemoAuthorC::panel(l, grounds[0], s, s + kSection, v(320, 240), cover());
    for (int i = 0; i < 16; ++i) {
      const int in = s + 4 * kBar + i * kBeat;
      const Vector2C at = v(42.0f + 37.0f * i, 240);
      SceneEffectC* e = DemoAuthorC::panel(l, i % 4 == 3 ? gold : white, in, s + kSection, at, v(0.3f, 0.3f));
      animate(DemoAuthorC::position(e), {{in, v(at.x, 120), Ease::kSmooth}, {in + kBeat / 2, at, Ease::kSmooth}});
    }
    SceneEffectC* line = DemoAuthorC::panel(l, silver, s, s + kSection, v(320, 240), v(0.0f, 0.04f));
    animate(DemoAuthorC::size(line),
            {{s, v(0.0f, 0.04f), Ease::kSmooth}, {s + 4 * kBar, v(9.0f, 0.04f), Ease::kSmooth}});
    // The title (no trail: blur passes set their own alpha, which would undo the fade).
    ExtendedImageEffectC* title =
        A::image(l, pic["title.png"], s + kBar, s + kSection, v(320, 340), v(1.0f, 1.0f), true);
    animate(A::image_scale(title), {{s + kBar, v(0.6f, 0.6f), Ease::kSmooth},
                                    {s + 3 * kBar, v(1.0f, 1.0f), Ease::kLinear},
                                    {s + 7 * kBar, v(1.0f, 1.0f), Ease::kLinear},
                                    {s + kSection, v(1.8f, 1.8f), Ease::kSmooth}});
    animate_keys(A::fill_color(title), std::vector<ColorKey>{{s + kBar, ColorC(1, 1, 1, 0), Ease::kLinear},
                                                             {s + 3 * kBar, ColorC(1, 1, 1, 1), Ease::kLinear},
                                                             {s + 7 * kBar, ColorC(1, 1, 1, 1), Ease::kLinear},
                                                             {s + kSection, ColorC(1, 1, 1, 0), Ease::kLinear}});
    ExtendedImageEffectC* spark =
        A::image(l, pic["sparkle.png"], s + 4 * kBar, s + kSection, v(20, 240), v(1.0f, 1.0f), true);
    A::time_trail(spark, 8, 40, 0.11f);
    animate(A::image_position(spark),
            {{s + 4 * kBar, v(20, 240), Ease::kLinear}, {s + kSection, v(620, 240), Ease::kLinear}});
    animate_keys(A::image_rotation(spark),
                 std::vector<AngleKey>{{s, 0.0f, Ease::kLinear}, {s + kBar, 360.0f, Ease::kLinear}},
                 AnimControllerC::ORT_LOOP);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_author <out.dmo>\n");
    return 2;
  }
  StartEngine();
  bool written = false;
  {
    DemoAuthorC author;
    build(author);
    written = author.write(argv[1]);
  }
  StopEngine();
  if (!written) {
    std::fprintf(stderr, "demo_author: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
