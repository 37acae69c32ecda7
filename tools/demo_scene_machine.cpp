#include "tools/demo_scene_machine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/animation/ik_controller.h"
#include "engine/animation/ik_goal.h"
#include "engine/animation/ik_joint.h"
#include "engine/animation/keyframe_controller.h"
#include "engine/animation/particle_controller.h"
#include "engine/animation/particles.h"
#include "engine/animation/skin_controller.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/z_buffer_state.h"
#include "tools/demo_scene_kit.h"
#include "tools/demo_scene_kit_machine.h"

namespace demo_scene_machine {

namespace kit = demo_scene_kit;
namespace mk = demo_scene_kit_machine;

namespace {

constexpr float kBeat = BEAT_SECONDS;
constexpr float kPi = 3.14159265f;

RefPtr<Node> node(const char* name, const Vector3& at) {
  RefPtr<Node> n = new Node();
  n->SetName(name);
  n->local_translate = at;
  return n;
}

RefPtr<TriMesh> named(RefPtr<TriMesh> mesh, const char* name, const RefPtr<MaterialState>& material) {
  mesh->SetName(name);
  mesh->SetRenderState(material.Get());
  return mesh;
}

RefPtr<MaterialState> glowing(ColorRGB diffuse, ColorRGB emissive) {
  RefPtr<MaterialState> m = kit::material(diffuse, ColorRGB(1, 1, 1), 40.0f);
  m->emissive = emissive;
  return m;
}

// The camera rides a rig at the centre that turns on bar lines: from the arm's
// side across to the creature's and back, easing into every key.
void add_camera(Node* root) {
  RefPtr<Node> rig = node("Rig", Vector3(0.0f, 0.0f, 0.0f));
  const Vector3 up(0.0f, 1.0f, 0.0f);
  const Vector3 side(1.0f, 0.0f, 0.0f);
  const auto view = [&](float yaw, float pitch) {
    return Quaternion::Multiply(kit::turn(up, yaw), kit::turn(side, pitch));
  };
  mk::quaternion_track(rig.Get(), {{0.0f, view(-0.32f, -0.03f)},
                                   {4.0f, view(-0.08f, 0.06f)},
                                   {8.0f, view(0.3f, -0.02f)},
                                   {12.0f, view(0.08f, 0.07f)},
                                   {16.0f, view(-0.28f, -0.03f)}});
  RefPtr<CameraNode> camera = kit::camera("Main", Vector3(0.0f, 2.4f, 13.0f), false, 42.0f);
  camera->local_rotate = kit::turn(side, -0.17f);
  rig->AttachChild(camera);
  root->AttachChild(rig);
}

void add_lights(Node* root) {
  RefPtr<LightState> lights = new LightState();
  RefPtr<DirectionalLight> key = new DirectionalLight();
  key->SetName("Key");
  key->diffuse = ColorRGB(1.0f, 0.86f, 0.68f);
  key->specular = ColorRGB(1.0f, 1.0f, 1.0f);
  key->direction = kit::normalised(Vector3(0.45f, -0.75f, -0.6f));
  RefPtr<DirectionalLight> fill = new DirectionalLight();
  fill->SetName("Fill");
  fill->direction = kit::normalised(Vector3(-0.8f, -0.2f, -0.4f));
  // The fill light swings from teal to violet and back over two bars.
  mk::color_track(fill.Get(), mk::PARAM_DIFFUSE,
                  {{0.0f, ColorRGB(0.15f, 0.55f, 0.75f)},
                   {2.0f, ColorRGB(0.55f, 0.25f, 0.85f)},
                   {4.0f, ColorRGB(0.15f, 0.55f, 0.75f)}});
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.22f, 0.22f, 0.28f);
  lights->AttachLight(key.Get());
  lights->AttachLight(fill.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());
}

// A round floor with a raised stage, and a half ring of pillars behind with a
// lamp on each.
void add_floor(Node* root) {
  root->AttachChild(named(mk::prism(24, 7.5f, -1.8f, -1.55f), "Floor",
                          kit::material(ColorRGB(0.13f, 0.14f, 0.2f), ColorRGB(0.2f, 0.2f, 0.25f), 8.0f)));
  root->AttachChild(named(mk::prism(24, 5.2f, -1.55f, -1.5f), "Stage",
                          kit::material(ColorRGB(0.3f, 0.3f, 0.38f), ColorRGB(0.5f, 0.5f, 0.55f), 16.0f)));
  RefPtr<MaterialState> iron = kit::material(ColorRGB(0.35f, 0.3f, 0.32f), ColorRGB(0.6f, 0.5f, 0.4f), 20.0f);
  RefPtr<MaterialState> lamp = glowing(ColorRGB(1.0f, 0.7f, 0.35f), ColorRGB(0.7f, 0.4f, 0.12f));
  for (int i = 0; i < 7; ++i) {
    const float a = kPi * (1.1f + 0.8f * static_cast<float>(i) / 6.0f);
    const Vector3 at(6.6f * std::cos(a), 0.0f, 6.6f * std::sin(a));
    RefPtr<TriMesh> pillar = named(mk::prism(6, 0.28f, -1.55f, 2.0f), "Pillar", iron);
    pillar->local_translate = at;
    root->AttachChild(pillar);
    RefPtr<TriMesh> light = named(kit::gem(0.22f), "Lamp", lamp);
    light->local_translate = at + Vector3(0.0f, 2.25f, 0.0f);
    kit::spin(light.Get(), Vector3(0.0f, 1.0f, 0.0f), 4.0f * kBeat);
    root->AttachChild(light);
  }
}

// Sparks burst from the nozzle on every beat: the particle controller gives each
// its launch velocity times the time since the beat, and a morph of the particle
// centres adds the fall (half g t squared), sampled at quarter beats.
constexpr int kJets = 12;
constexpr int kDropsPerJet = 10;
constexpr int kSparks = kJets * kDropsPerJet;
constexpr float kGravity = 58.0f;
const Vector3 kNozzle(0.0f, -0.3f, 0.0f);

void add_fountain(Node* root) {
  RefPtr<MaterialState> copper = kit::material(ColorRGB(0.75f, 0.42f, 0.22f), ColorRGB(1.0f, 0.8f, 0.6f), 30.0f);
  root->AttachChild(named(mk::prism(8, 1.3f, -1.5f, -1.05f), "Basin", copper));
  root->AttachChild(named(mk::prism(8, 1.1f, -1.05f, -1.0f), "Pool",
                          glowing(ColorRGB(0.1f, 0.1f, 0.15f), ColorRGB(0.25f, 0.12f, 0.04f))));
  root->AttachChild(named(mk::prism(8, 0.16f, -1.0f, -0.4f), "Column", copper));
  RefPtr<TriMesh> nozzle =
      named(kit::gem(0.2f), "Nozzle", glowing(ColorRGB(0.9f, 0.7f, 0.3f), ColorRGB(0.5f, 0.3f, 0.0f)));
  nozzle->local_translate = kNozzle;
  kit::spin(nozzle.Get(), Vector3(0.0f, 1.0f, 0.0f), 2.0f);
  root->AttachChild(nozzle);

  std::vector<Vector3> velocities;
  std::vector<Vector3> start;
  std::vector<float> sizes;
  for (int j = 0; j < kJets; ++j) {
    for (int d = 0; d < kDropsPerJet; ++d) {
      const float angle = 2.0f * kPi * (static_cast<float>(j) + 0.09f * static_cast<float>(d)) / kJets;
      // Ten speeds per jet: nested arcs, the slowest falling back into the basin.
      const float f = 1.0f - 0.055f * static_cast<float>(d);
      const float out = (3.0f + 0.25f * static_cast<float>(j % 3)) * f;
      const float rise = (12.4f - 0.3f * static_cast<float>(j % 2)) * f;
      const Vector3 v(out * std::cos(angle), rise, out * std::sin(angle));
      velocities.push_back(v);
      // Spread over the flight so that the bound holds every phase.
      const float t = kBeat * static_cast<float>((j + d) % 5) / 4.0f;
      start.push_back(kNozzle + kit::scaled(v, t) - Vector3(0.0f, 0.5f * kGravity * t * t, 0.0f));
      sizes.push_back(0.042f - 0.0015f * static_cast<float>(d));
    }
  }
  RefPtr<Particles> sparks =
      new Particles(kSparks, mk::copy_of(start).Get(), nullptr, nullptr, sizes, false, false, false, false, false);
  sparks->SetName("Sparks");
  RefPtr<MaterialState> glow = glowing(ColorRGB(0.0f, 0.0f, 0.0f), ColorRGB(1.0f, 0.62f, 0.22f));
  glow->ambient = ColorRGB(0.0f, 0.0f, 0.0f);
  glow->specular = ColorRGB(0.0f, 0.0f, 0.0f);
  sparks->SetRenderState(glow.Get());
  RefPtr<BlendingState> add = new BlendingState();
  add->enabled = true;
  add->source_function = BlendingState::FACTOR_ONE;
  add->destination_function = BlendingState::FACTOR_ONE;
  sparks->SetRenderState(add.Get());
  RefPtr<ZBufferState> no_write = new ZBufferState();
  no_write->enabled = true;
  no_write->write = false;
  sparks->SetRenderState(no_write.Get());
  // Both faces: the squares face the camera whichever way its left axis points.
  RefPtr<CullState> both = new CullState();
  both->enabled = false;
  sparks->SetRenderState(both.Get());

  // The fall: target 0 all at the nozzle, target 1 all one beat's fall below it.
  std::vector<RefPtr<SmartVector3fDataContainer>> targets = {
      mk::copy_of(std::vector<Vector3>(kSparks, kNozzle)),
      mk::copy_of(std::vector<Vector3>(kSparks, kNozzle - Vector3(0.0f, 0.5f * kGravity * kBeat * kBeat, 0.0f)))};
  std::vector<std::pair<float, std::vector<float>>> fall;
  for (int q = 0; q <= 4; ++q) {
    const float w = static_cast<float>(q * q) / 16.0f;
    fall.push_back({kBeat * static_cast<float>(q) / 4.0f, {1.0f - w, w}});
  }
  mk::morph_track(sparks.Get(), targets, fall, 0.5f);

  // The launch: runs after the fall is written, every frame from the beat's time.
  RefPtr<ParticleController> launch = new ParticleController();
  sparks->AttachController(launch);
  launch->SetMode(Controller::MODE_POSTPROCESS);
  launch->SetRepeatType(Controller::RT_WRAP);
  launch->SetMinTime(0.0f);
  launch->SetMaxTime(kBeat);
  PointMotion& motion = launch->GetMotion();
  for (int i = 0; i < kSparks; ++i) {
    const Vector3& v = velocities[static_cast<std::size_t>(i)];
    motion.linear_speeds[static_cast<std::size_t>(i)] = v.Length();
    motion.linear_axes[static_cast<std::size_t>(i)] = kit::normalised(v);
  }
  root->AttachChild(sparks);
}

// A three-segment arm on a pedestal reaching for an orb that hops every two beats.
// Every node from the scene root down to the claw, and the orb, is a joint of
// the solver, so that it reads their world positions fresh each update; only
// the turret, shoulder and elbow may turn.
void add_arm(Node* root) {
  RefPtr<MaterialState> orange = kit::material(ColorRGB(0.95f, 0.5f, 0.12f), ColorRGB(1, 1, 1), 36.0f);
  RefPtr<MaterialState> steel = kit::material(ColorRGB(0.55f, 0.6f, 0.68f), ColorRGB(1, 1, 1), 48.0f);

  RefPtr<TriMesh> orb = named(kit::gem(0.22f), "Orb", glowing(ColorRGB(0.3f, 0.9f, 1.0f), ColorRGB(0.1f, 0.55f, 0.7f)));
  orb->local_translate = Vector3(-2.0f, 0.2f, 1.4f);
  RefPtr<KeyframeController> hops = new KeyframeController();
  const Vector3 spots[4] = {Vector3(-2.0f, 0.2f, 1.4f), Vector3(-4.5f, 0.9f, 1.0f), Vector3(-3.0f, 1.3f, -0.6f),
                            Vector3(-2.1f, -0.3f, -0.4f)};
  std::vector<float> hop_times;
  std::vector<Vector3> hop_keys;
  for (int k = 0; k < 4; ++k) {
    hop_times.push_back(2.0f * kBeat * static_cast<float>(k));
    hop_keys.push_back(spots[k]);
    hop_times.push_back(2.0f * kBeat * static_cast<float>(k) + 1.5f * kBeat);
    hop_keys.push_back(spots[k]);
  }
  hop_times.push_back(8.0f * kBeat);
  hop_keys.push_back(spots[0]);
  hops->SetTranslateKeys(hop_times, hop_keys);
  std::vector<float> pulse_times;
  std::vector<float> pulse;
  for (int b = 0; b <= 8; ++b) {
    pulse_times.push_back(kBeat * static_cast<float>(b));
    pulse.push_back(1.35f);
    if (b < 8) {
      pulse_times.push_back(kBeat * (static_cast<float>(b) + 0.5f));
      pulse.push_back(0.9f);
    }
  }
  hops->SetScaleKeys(pulse_times, pulse);
  hops->SetRepeatType(Controller::RT_WRAP);
  hops->SetMinTime(0.0f);
  hops->SetMaxTime(8.0f * kBeat);
  orb->AttachController(hops);
  // Before the arm, so that the solver sees this frame's orb.
  root->AttachChild(orb);

  RefPtr<Node> base = node("Arm", Vector3(-3.4f, -1.5f, 0.3f));
  base->AttachChild(named(mk::box(Vector3(0.0f, 0.2f, 0.0f), Vector3(0.5f, 0.2f, 0.5f)), "Pedestal", steel));
  RefPtr<Node> turret = node("Turret", Vector3(0.0f, 0.4f, 0.0f));
  turret->AttachChild(named(mk::prism(8, 0.32f, 0.0f, 0.3f), "Turret Body", orange));
  RefPtr<Node> shoulder = node("Shoulder", Vector3(0.0f, 0.35f, 0.0f));
  shoulder->AttachChild(named(mk::box(Vector3(0.0f, 0.65f, 0.0f), Vector3(0.13f, 0.65f, 0.13f)), "Upper Arm", orange));
  shoulder->AttachChild(named(kit::gem(0.2f), "Shoulder Joint", steel));
  RefPtr<Node> elbow = node("Elbow", Vector3(0.0f, 1.3f, 0.0f));
  elbow->AttachChild(named(mk::box(Vector3(0.0f, 0.55f, 0.0f), Vector3(0.09f, 0.55f, 0.09f)), "Forearm", orange));
  elbow->AttachChild(named(kit::gem(0.16f), "Elbow Joint", steel));
  RefPtr<Node> tip = node("Claw", Vector3(0.0f, 1.1f, 0.0f));
  tip->AttachChild(named(kit::gem(0.14f), "Claw Gem", steel));
  elbow->AttachChild(tip);
  shoulder->AttachChild(elbow);
  turret->AttachChild(shoulder);
  base->AttachChild(turret);

  std::vector<RefPtr<IKJoint>> joints;
  for (Spatial* s :
       {static_cast<Spatial*>(orb.Get()), static_cast<Spatial*>(base.Get()), static_cast<Spatial*>(turret.Get()),
        static_cast<Spatial*>(shoulder.Get()), static_cast<Spatial*>(elbow.Get()), static_cast<Spatial*>(tip.Get())}) {
    joints.push_back(new IKJoint(s));
  }
  joints[2]->allow_rot[1] = true;
  joints[3]->allow_rot[2] = true;
  joints[3]->SetRotationLimits(2, -1.3f, 1.3f);
  joints[4]->allow_rot[2] = true;
  joints[4]->SetRotationLimits(2, -2.4f, 2.4f);
  std::vector<RefPtr<IKGoal>> goals = {new IKGoal(orb.Get(), tip.Get(), 1.0f)};
  RefPtr<IKController> reach = new IKController(joints, goals, 24, IKController::END_TO_ROOT);
  base->AttachController(reach);
  root->AttachChild(base);
}

// A creature of one skinned tube rising from a pot: four bones, each turned by
// Euler angles keyed on the beat, bend it from side to side; its head rides the top bone.
constexpr float kBoneStep = 0.85f;

void add_creature(Node* root) {
  const Vector3 at(3.3f, -1.1f, 0.2f);
  root->AttachChild(named(mk::prism(10, 0.55f, -1.5f, -1.0f), "Pot",
                          kit::material(ColorRGB(0.3f, 0.55f, 0.35f), ColorRGB(0.6f, 0.6f, 0.6f), 20.0f)));
  root->GetChild(root->GetQuantity() - 1)->local_translate = Vector3(at.x, 0.0f, at.z);

  constexpr int kColumns = 12;
  constexpr int kRows = 14;
  const float length = 3.0f * kBoneStep + 0.2f;
  std::vector<std::pair<float, float>> profile;
  for (int r = 0; r < kRows; ++r) {
    const float f = static_cast<float>(r) / static_cast<float>(kRows - 1);
    const float radius = r == kRows - 1 ? 0.02f : 0.32f - 0.2f * f + 0.03f * std::sin(f * 18.0f);
    profile.push_back({f * length, radius});
  }
  std::vector<Vector3> points = mk::lathe(profile, kColumns);
  for (Vector3& p : points) p = p + at;
  RefPtr<TriMesh> tube = mk::grid_mesh(points, kRows, kColumns);
  tube->SetName("Creature");
  tube->SetRenderState(kit::material(ColorRGB(0.35f, 0.8f, 0.45f), ColorRGB(0.9f, 1.0f, 0.9f), 28.0f).Get());

  std::vector<RefPtr<Node>> bones;
  const char* names[4] = {"Bone 1", "Bone 2", "Bone 3", "Bone 4"};
  for (int b = 0; b < 4; ++b) {
    bones.push_back(node(names[b], b == 0 ? at : Vector3(0.0f, kBoneStep, 0.0f)));
    if (b > 0) bones[static_cast<std::size_t>(b - 1)]->AttachChild(bones[static_cast<std::size_t>(b)]);
    // Side to side on every beat, the upper bones further; a nod every bar.
    const float a = 0.16f + 0.06f * static_cast<float>(b);
    const float nod = 0.08f * static_cast<float>(b);
    mk::euler_track(bones[static_cast<std::size_t>(b)].Get(),
                    {mk::AngleKeys{{0.0f, nod}, {2.0f * kBeat, -nod}, {4.0f * kBeat, nod}}, mk::AngleKeys{},
                     mk::AngleKeys{{0.0f, a}, {kBeat, -a}, {2.0f * kBeat, a}}});
  }
  RefPtr<TriMesh> head =
      named(kit::gem(0.3f), "Head", glowing(ColorRGB(0.9f, 0.95f, 0.4f), ColorRGB(0.35f, 0.4f, 0.05f)));
  head->local_translate = Vector3(0.0f, 0.45f, 0.0f);
  kit::spin(head.Get(), Vector3(0.0f, 1.0f, 0.0f), 4.0f);
  bones[3]->AttachChild(head);

  RefPtr<SkinController> skin = new SkinController();
  std::vector<std::vector<SkinController::Influence>> influences(4);
  for (int v = 0; v < static_cast<int>(points.size()); ++v) {
    const float h = (points[static_cast<std::size_t>(v)].y - at.y) / kBoneStep;
    const int b = std::min(static_cast<int>(h), 3);
    const float f = std::min(h - static_cast<float>(b), 1.0f);
    const auto influence = [&](int bone, float weight) {
      if (weight <= 0.0f) return;
      const Vector3 origin = at + Vector3(0.0f, kBoneStep * static_cast<float>(bone), 0.0f);
      influences[static_cast<std::size_t>(bone)].push_back({v, weight, points[static_cast<std::size_t>(v)] - origin});
    };
    if (b == 3) {
      influence(3, 1.0f);
    } else {
      influence(b, 1.0f - f);
      influence(b + 1, f);
    }
  }
  tube->AttachController(skin);
  for (int b = 0; b < 4; ++b)
    skin->AddBone(bones[static_cast<std::size_t>(b)].Get(), influences[static_cast<std::size_t>(b)]);
  root->AttachChild(bones[0]);
  // After the bones, though the skin runs in the pass after every world transform.
  root->AttachChild(tube);
}

// The machine's heart floats behind the fountain: a ball that swells into a star
// and a block on alternate beats, flaring on every beat.
void add_heart(Node* root) {
  constexpr int kColumns = 20;
  constexpr int kRows = 13;
  constexpr float kRadius = 0.8f;
  std::vector<std::pair<float, float>> profile;
  for (int r = 0; r < kRows; ++r) {
    const float theta = kPi * static_cast<float>(r) / static_cast<float>(kRows - 1);
    profile.push_back({-kRadius * std::cos(theta), std::max(kRadius * std::sin(theta), 0.001f)});
  }
  const std::vector<Vector3> ball = mk::lathe(profile, kColumns);
  std::vector<Vector3> star;
  std::vector<Vector3> block;
  for (std::size_t i = 0; i < ball.size(); ++i) {
    const Vector3& p = ball[i];
    const float phi = std::atan2(p.z, p.x);
    const float equator = 1.0f - (p.y / kRadius) * (p.y / kRadius);
    const float spike = std::pow(std::max(0.0f, std::cos(5.0f * phi)), 4.0f) * equator;
    const float pole = std::pow(std::fabs(p.y / kRadius), 8.0f);
    star.push_back(kit::scaled(p, 0.85f + 0.75f * spike + 0.45f * pole));
    const float m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    block.push_back(kit::scaled(p, 0.72f * kRadius / std::max(m, 0.001f)));
  }
  RefPtr<TriMesh> heart = mk::grid_mesh(ball, kRows, kColumns);
  heart->SetName("Heart");
  heart->local_translate = Vector3(0.0f, 1.9f, -2.8f);
  RefPtr<MaterialState> skin = glowing(ColorRGB(0.85f, 0.2f, 0.45f), ColorRGB(0.2f, 0.03f, 0.1f));
  // Tracks are exported under the name of what they animate.
  skin->SetName("Heart Skin");
  // Flares on every beat and fades out before the next.
  mk::color_track(skin.Get(), mk::PARAM_EMISSIVE,
                  {{0.0f, ColorRGB(0.95f, 0.3f, 0.5f)}, {kBeat, ColorRGB(0.12f, 0.02f, 0.06f)}});
  heart->SetRenderState(skin.Get());
  const std::vector<float> b{1, 0, 0};
  const std::vector<float> s{0, 1, 0};
  const std::vector<float> c{0, 0, 1};
  mk::morph_track(heart.Get(), {mk::copy_of(ball), mk::copy_of(star), mk::copy_of(block)},
                  {{0.0f, s}, {kBeat, b}, {2.0f * kBeat, c}, {3.0f * kBeat, b}, {4.0f * kBeat, s}}, 0.0f);
  kit::spin(heart.Get(), Vector3(0.2f, 1.0f, 0.0f), 8.0f);
  root->AttachChild(heart);

  // Two rings turn round it like a gyroscope's: the outer one on Euler angles
  // (a full roll every two bars, rocking on the other axis), the inner on keyframes.
  RefPtr<MaterialState> brass = kit::material(ColorRGB(0.85f, 0.62f, 0.28f), ColorRGB(1, 1, 1), 50.0f);
  RefPtr<TriMesh> outer = named(mk::torus(1.45f, 0.06f), "Outer Ring", brass);
  outer->local_translate = heart->local_translate;
  mk::euler_track(outer.Get(), {mk::AngleKeys{{0.0f, 0.0f}, {8.0f * kBeat, 2.0f * kPi}}, mk::AngleKeys{},
                                mk::AngleKeys{{0.0f, 0.45f}, {4.0f * kBeat, -0.45f}, {8.0f * kBeat, 0.45f}}});
  root->AttachChild(outer);
  RefPtr<TriMesh> inner = named(mk::torus(1.2f, 0.05f), "Inner Ring", brass);
  inner->local_translate = heart->local_translate;
  kit::spin(inner.Get(), Vector3(0.3f, 0.2f, 1.0f), 4.0f * kBeat);
  root->AttachChild(inner);
}

}  // namespace

RefPtr<Node> build_machine() {
  RefPtr<Node> root = new Node();
  root->SetName("Machine");
  add_lights(root.Get());
  add_camera(root.Get());
  add_floor(root.Get());
  add_heart(root.Get());
  add_fountain(root.Get());
  add_arm(root.Get());
  add_creature(root.Get());
  return root;
}

}  // namespace demo_scene_machine
