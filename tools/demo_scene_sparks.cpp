/*
 * Builds the Sparks scene as one node tree in which keyframe tracks do the moving. Most pieces are
 * a TriMesh of bare points that gives an effect its anchor and bound; the effect is then attached,
 * tracks drive its numbered parameters, and render states set its look. Beat and bar tracks
 * repeat, while the crown's growth and the camera moves are keyed once across the 16-second
 * section. build_sparks makes the lights and camera rig, hangs the backdrop on the rig and the
 * other pieces on the root, and returns the root, which keeps the tree alive.
 */
#include "tools/demo_scene_sparks.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_spikes.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/effects/effect_tcb_curves.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/effects/effect_tex_transformer.h"
#include "tools/demo_scene_kit.h"

namespace demo_scene_sparks {

namespace kit = demo_scene_kit;

namespace {

// All key times below derive from this value: a bar is 4 * 0.5 = 2 seconds and the section 8 * 2 =
// 16. Changing it moves every track together, but the scene then leaves the 120 BPM grid of the
// music.
constexpr float kBeat = 0.5f;
constexpr float kBar = 4 * kBeat;
constexpr float kSection = 8 * kBar;
constexpr float kPi = 3.14159265f;

// A mesh of points only (no triangles): its effects draw at or around them.
RefPtr<TriMesh> points_mesh(const std::vector<Vector3>& points, const std::vector<Vector3>* normals) {
  // When normals are given there must be at least as many as points, since both are read with the
  // same index. Null normals leave the mesh without a normal array.
  const int n = static_cast<int>(points.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(n));
  RefPtr<SmartVector3fDataContainer> directions(normals != nullptr ? new SmartVector3fDataContainer(n) : nullptr);
  for (int i = 0; i < n; ++i) {
    (*vertices)[i] = points[i];
    if (normals != nullptr) (*directions)[i] = (*normals)[i];
  }
  // An empty index list goes with the triangle count of 0 passed below, so the mesh itself has
  // nothing to fill.
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(0));
  return RefPtr<TriMesh>(new TriMesh(n, vertices, directions, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, indices, nullptr));
}

// Corners of a box around the origin: a bound for effects drawn about it.
std::vector<Vector3> box(float x, float y, float z) {
  // The arguments are half extents: box(7, 7, 1.5) spans 14 by 14 by 3. The result is the eight
  // sign combinations.
  std::vector<Vector3> corners;
  for (float sx : {-x, x})
    for (float sy : {-y, y})
      for (float sz : {-z, z}) corners.emplace_back(sx, sy, sz);
  return corners;
}

// Points spread evenly over a sphere.
std::vector<Vector3> sphere_points(int count, float radius) {
  std::vector<Vector3> points;
  // The golden angle, about 2.4 radians. Turning by it from one point to the next keeps
  // neighbouring rings from lining up into visible columns.
  const float golden = kPi * (3.0f - std::sqrt(5.0f));
  for (int i = 0; i < count; ++i) {
    // Equal steps in height cut a sphere into bands of equal area, which is what makes the spread
    // even. The half step keeps points off the poles: with 48 points y runs from 0.979 down to
    // -0.979, so the square root below never sees a negative number.
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float r = std::sqrt(1.0f - y * y);
    const float a = golden * static_cast<float>(i);
    points.emplace_back(radius * r * std::cos(a), radius * y, radius * r * std::sin(a));
  }
  return points;
}

RefPtr<BlendingState> additive() {
  // The result is source * alpha + destination, so overlapping glows add up to brighter light, and
  // material alpha acts as a strength control.
  RefPtr<BlendingState> blend(new BlendingState());
  blend->enabled = true;
  blend->source_function = BlendingState::FACTOR_SRC_ALPHA;
  blend->destination_function = BlendingState::FACTOR_ONE;
  blend->source_alpha_function = BlendingState::FACTOR_SRC_ALPHA;
  blend->destination_alpha_function = BlendingState::FACTOR_ONE;
  return blend;
}

RefPtr<ZBufferState> no_depth_write() {
  // Testing stays on so that solid things hide glows behind them. Writing is off so that one
  // glowing quad does not cut holes into others drawn after it.
  RefPtr<ZBufferState> z(new ZBufferState());
  z->enabled = true;
  z->write = false;
  return z;
}

// Glowing: lit from itself, the lights add little.
RefPtr<MaterialState> glow(ColorRGB colour, float alpha) {
  // Only 15 percent of the colour answers to the lights; the full colour goes into the emissive
  // term, so the piece keeps its hue on the side away from the key light.
  RefPtr<MaterialState> m =
      kit::material(ColorRGB(colour.r * 0.15f, colour.g * 0.15f, colour.b * 0.15f), ColorRGB(0, 0, 0), 0.0f);
  m->ambient = ColorRGB(0, 0, 0);
  m->emissive = colour;
  m->alpha = alpha;
  return m;
}

// Additive, depth-tested but not depth-writing glowing things.
void make_glowing(Spatial* s, ColorRGB colour, float alpha) {
  // Each state is held here only by a temporary RefPtr that ends with the statement, so the
  // object's own reference is what keeps it alive afterwards.
  s->SetRenderState(glow(colour, alpha).Get());
  s->SetRenderState(additive().Get());
  s->SetRenderState(no_depth_write().Get());
}

RefPtr<TextureState> picture(const char* file_name, int uv_mode) {
  // The picture goes to stage 0 and modulates, so the material's lit colour tints it. The caller
  // picks the uv mode: clamped for the floor, wrapped for the backdrop, whose coordinates run past
  // 0..1.
  RefPtr<Image> image(new Image(file_name));
  image->SetHostLink(true);
  RefPtr<Texture> texture(new Texture());
  texture->SetImage(image.Get());
  texture->apply = Texture::AM_MODULATE;
  texture->filter = Texture::FM_LINEAR;
  texture->uv_mode = uv_mode;
  RefPtr<TextureState> state(new TextureState());
  state->SetTexture(0, texture.Get());
  return state;
}

// Keys of value(t) every step seconds over [0, period], for a repeated linear track.
kit::Keys sampled(float period, float step, float (*value)(float, int), int index) {
  kit::Keys keys;
  // Rounding guards against a quotient that lands just under a whole number and would lose the
  // last key. The period should be a multiple of the step: 4 s / 0.125 s gives 32 steps.
  const int n = static_cast<int>(std::lround(period / step));
  // Both ends are included, so 32 steps make 33 keys. A repeated track joins without a jump only
  // if value(period) equals value(0).
  for (int i = 0; i <= n; ++i) {
    const float t = step * static_cast<float>(i);
    keys.emplace_back(t, value(t, index));
  }
  return keys;
}

// Ball orbits of the heart: two bars per loop, the balls gather on bar starts and fly apart in between.
float ball_spread(float t) {
  // The squared sine is 0 at each bar start and 1 in mid-bar, so the spread goes from 0.3 to 1.2
  // and back; a quarter into the bar it is 0.3 + 0.9 * 0.5 = 0.75.
  const float phase = std::fmod(t, kBar) / kBar;
  return 0.3f + 0.9f * std::sin(kPi * phase) * std::sin(kPi * phase);
}
float ball_x(float t, int b) {
  // Together with ball_z this is a circle walked once in two bars, with the five balls a fifth of
  // a turn apart. At t = 4 s the angle has gained exactly one turn, so the loop closes.
  return ball_spread(t) * std::cos(2.0f * kPi * (t / (2 * kBar) + 0.2f * static_cast<float>(b)));
}
float ball_y(float t, int b) {
  // The height swings once a bar, twice as fast as the circling, and 0.37 staggers the balls so
  // they don't rise in step. It also closes after two bars.
  return 0.6f * ball_spread(t) * std::sin(2.0f * kPi * (t / kBar + 0.37f * static_cast<float>(b)));
}
float ball_z(float t, int b) {
  return ball_spread(t) * std::sin(2.0f * kPi * (t / (2 * kBar) + 0.2f * static_cast<float>(b)));
}

RefPtr<TriMesh> heart() {
  // Half extents of 2.6 match the 5.2 grid below; change them together. Ball centres stay within
  // about 1.4 of the origin, which leaves room for their radii inside the grid.
  RefPtr<TriMesh> owner = points_mesh(box(2.6f, 2.6f, 2.6f), nullptr);
  owner->SetName("Heart");
  RefPtr<EffectMetaballs> balls(new EffectMetaballs());
  balls->SetName("Heart balls");
  balls->grid_size_x = balls->grid_size_y = balls->grid_size_z = 5.2f;
  balls->resolution_x = balls->resolution_y = balls->resolution_z = 30;
  balls->active_x = balls->active_y = balls->active_z = 30;
  const float radii[5] = {0.62f, 0.5f, 0.55f, 0.45f, 0.5f};
  for (int b = 0; b < 5; ++b) {
    balls->balls[b].enabled = 1;
    balls->balls[b].radius = radii[b];
    // Parameter ids are laid out in blocks of 7 per ball: ball 0 starts at 10253, ball 4 at 10281.
    // The x, y and z tracks use offsets 4, 5 and 6, so ball 4 is moved through 10285 to 10287. The
    // core's track after the loop uses offset 1 of ball 0's block.
    const int base = 10253 + 7 * b;
    kit::float_track(balls.Get(), base + 4, sampled(2 * kBar, kBeat / 4, ball_x, b), VeldController::KEY_LINEAR, true);
    kit::float_track(balls.Get(), base + 5, sampled(2 * kBar, kBeat / 4, ball_y, b), VeldController::KEY_LINEAR, true);
    kit::float_track(balls.Get(), base + 6, sampled(2 * kBar, kBeat / 4, ball_z, b), VeldController::KEY_LINEAR, true);
  }
  // The core swells on every beat.
  kit::float_track(balls.Get(), 10253 + 1, {{0.0f, 0.8f}, {kBeat * 0.25f, 0.6f}, {kBeat, 0.8f}},
                   VeldController::KEY_LINEAR, true);
  owner->AttachEffect(balls.Get());
  RefPtr<MaterialState> molten = kit::material(ColorRGB(1.0f, 0.45f, 0.12f), ColorRGB(1.0f, 0.9f, 0.6f), 45.0f);
  molten->emissive = ColorRGB(0.35f, 0.08f, 0.02f);
  owner->SetRenderState(molten.Get());
  return owner;
}

// Twelve shards standing out of the heart along the corners of an icosahedron; they grow out over bars 3 and 4.
RefPtr<TriMesh> crown() {
  // The golden ratio. The corners of an icosahedron are (0, ±1, ±g) and its two cyclic shifts, so
  // four sign pairs times three shifts give the twelve.
  const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vector3> directions;
  for (float a : {-1.0f, 1.0f})
    for (float b : {-g, g}) {
      directions.push_back(kit::normalised(Vector3(0, a, b)));
      directions.push_back(kit::normalised(Vector3(a, b, 0)));
      directions.push_back(kit::normalised(Vector3(b, 0, a)));
    }
  std::vector<Vector3> points;
  // The spikes start at distance 2.2. The unit directions are passed on as normals, so each point
  // also carries the way straight out from the centre.
  for (const Vector3& d : directions) points.push_back(kit::scaled(d, 2.2f));
  RefPtr<TriMesh> owner = points_mesh(points, &directions);
  owner->SetName("Crown");
  RefPtr<EffectSpikes> spikes(new EffectSpikes());
  spikes->SetName("Crown spikes");
  spikes->a.size_x = spikes->a.size_y = 0.35f;
  spikes->b.size_x = spikes->c.size_x = 0.22f;
  spikes->b.size_y = spikes->c.size_y = 1.6f;
  // Lengths of the two long quads: short until bar 3, then out with the beat.
  for (int param : {10245, 10249}) {
    // This track does not repeat; its times are scene times over the whole section. The length
    // holds 0.2 until 4 s, passes 1.0 at 6 s, reaches 1.8 at 8 s, dips to 1.4 a quarter second
    // later and ends at 2.2.
    kit::float_track(spikes.Get(), param,
                     {{0.0f, 0.2f},
                      {2 * kBar, 0.2f},
                      {4 * kBar, 1.8f},
                      {4 * kBar + kBeat * 0.5f, 1.4f},
                      {5 * kBar, 1.9f},
                      {8 * kBar, 2.2f}},
                     VeldController::KEY_LINEAR, false);
  }
  owner->AttachEffect(spikes.Get());
  make_glowing(owner.Get(), ColorRGB(0.35f, 0.85f, 1.0f), 0.8f);
  kit::spin(owner.Get(), Vector3(0.2f, 1.0f, 0.1f), 4 * kBar);
  return owner;
}

// A shell of sparkles that breathe with the beat.
RefPtr<TriMesh> sparkles() {
  RefPtr<TriMesh> owner = points_mesh(sphere_points(48, 3.4f), nullptr);
  owner->SetName("Sparkles");
  RefPtr<EffectBillboard> quads(new EffectBillboard());
  quads->SetName("Sparkle quads");
  quads->size_x = quads->size_y = 0.12f;
  quads->angle = 45.0f;
  for (int param : {10240, 10241}) {
    // Both parameters get the same keys, so width and height stay equal. First and last values
    // match, so the repeat has no jump.
    kit::float_track(quads.Get(), param, {{0.0f, 0.2f}, {kBeat * 0.5f, 0.07f}, {kBeat, 0.2f}},
                     VeldController::KEY_LINEAR, true);
  }
  owner->AttachEffect(quads.Get());
  make_glowing(owner.Get(), ColorRGB(1.0f, 0.8f, 0.35f), 0.9f);
  kit::spin(owner.Get(), Vector3(0.0f, 1.0f, 0.25f), 4 * kBar);
  return owner;
}

// A comet circling the heart once a bar with a fading trail.
RefPtr<TriMesh> comet() {
  // The half width of 3.0 goes with the emitter radius of 2.9 below; a wider orbit needs a wider
  // box.
  RefPtr<TriMesh> owner = points_mesh(box(3.0f, 0.5f, 3.0f), nullptr);
  owner->SetName("Comet");
  owner->local_rotate = kit::turn(Vector3(1.0f, 0.0f, 0.3f), 0.35f);
  RefPtr<EffectBillboardWithTrail> trail(new EffectBillboardWithTrail());
  trail->SetName("Comet trail");
  trail->centre_mode = 0;
  trail->size_x = trail->size_y = 0.45f;
  trail->trail_colour = ColorRGB(1.0f, 0.55f, 0.9f);
  trail->line_width = 3.0f;
  trail->trail_steps = 28;
  trail->trail_span = 0.7f;
  trail->emitter_shape = 2;
  // Radians per second: 2 * pi / 2 s is about 3.14, one full turn a bar.
  trail->emitter_speed = 2.0f * kPi / kBar;
  trail->emitter_radius = 2.9f;
  owner->AttachEffect(trail.Get());
  make_glowing(owner.Get(), ColorRGB(1.0f, 0.6f, 0.95f), 1.0f);
  return owner;
}

// Embers rising in threads behind the heart.
RefPtr<TriMesh> embers() {
  RefPtr<TriMesh> owner = points_mesh(box(4.0f, 4.0f, 4.5f), nullptr);
  owner->SetName("Embers");
  // The flares run along z: turned to rise from the floor.
  owner->local_rotate = kit::turn(Vector3(1.0f, 0.0f, 0.0f), -kPi / 2);
  // The translation is in the parent's axes, not the turned ones: just above the floor at -2.6 and
  // behind the heart.
  owner->local_translate = Vector3(0.0f, -2.4f, -1.8f);
  RefPtr<EffectStream> stream(new EffectStream());
  stream->SetName("Ember stream");
  // A fixed seed gives the same embers on every run.
  stream->SetSeed(1717);
  stream->flares = 14;
  stream->threads = 10;
  stream->radius = 11.0f;
  stream->length = 8.0f;
  stream->speed = 1.1f;
  stream->size_x = stream->size_y = 0.14f;
  stream->wobble_scale = 0.05f;
  stream->colour = ColorRGB(1.0f, 0.6f, 0.25f);
  owner->AttachEffect(stream.Get());
  make_glowing(owner.Get(), ColorRGB(1.0f, 0.75f, 0.4f), 0.85f);
  return owner;
}

// Curves drawing themselves around the heart, one stroke a bar.
RefPtr<TriMesh> curves() {
  RefPtr<TriMesh> owner = points_mesh(box(3.5f, 3.5f, 3.5f), nullptr);
  owner->SetName("Curves");
  RefPtr<EffectTCBCurveField> field(new EffectTCBCurveField());
  field->SetName("Curve field");
  field->curve_count = 9;
  field->segments = 6;
  field->size_x = field->size_z = 7.5f;
  field->size_y = 4.5f;
  field->tension = -0.3f;
  field->seed = 23;
  field->samples = 80;
  field->line_width = 2.0f;
  // Each bar the strokes run out from the start and then let go of it.
  kit::float_track(field.Get(), 10252, {{0.0f, 0.02f}, {kBar * 0.75f, 1.0f}, {kBar, 1.0f}}, VeldController::KEY_LINEAR,
                   true);
  // At 1 s this track is still 0 while the one above has reached about 0.67; at 1.5 s they stand
  // at 0.49 and 1.0. This one must stay below the other. The bar ends on the sliver 0.98 to 1.0
  // and restarts on 0 to 0.02, so the jump back hardly shows.
  kit::float_track(field.Get(), 10251, {{0.0f, 0.0f}, {kBar * 0.5f, 0.0f}, {kBar, 0.98f}}, VeldController::KEY_LINEAR,
                   true);
  owner->AttachEffect(field.Get());
  make_glowing(owner.Get(), ColorRGB(0.3f, 0.75f, 1.0f), 0.8f);
  kit::spin(owner.Get(), Vector3(0.0f, 1.0f, 0.0f), -8 * kBar);
  return owner;
}

// A floor of blocks raised from the star picture, jumping on every beat.
RefPtr<TriMesh> floor_grid() {
  // The bound is given before the turn below, so its z half extent of 1.5 becomes height. The 7.0
  // is half the grid size of 14, and 28 columns make blocks 0.5 wide.
  RefPtr<TriMesh> owner = points_mesh(box(7.0f, 7.0f, 1.5f), nullptr);
  owner->SetName("Floor");
  owner->local_rotate = kit::turn(Vector3(1.0f, 0.0f, 0.0f), -kPi / 2);
  owner->local_translate = Vector3(0.0f, -2.6f, 0.0f);
  RefPtr<EffectTexDisplacement> grid(new EffectTexDisplacement());
  grid->SetName("Floor blocks");
  grid->size_x = grid->size_y = 14.0f;
  grid->columns = grid->rows = 28;
  grid->height_offset = 0.05f;
  grid->colour_scale = ColorRGB(0.22f, 0.32f, 0.85f);
  // The peak of 2.4 sits on the beat itself; it drops to 0.9 within 0.19 s and climbs back in time
  // for the next one.
  kit::float_track(grid.Get(), 10245, {{0.0f, 2.4f}, {kBeat * 0.375f, 0.9f}, {kBeat, 2.4f}}, VeldController::KEY_LINEAR,
                   true);
  owner->AttachEffect(grid.Get());
  owner->SetRenderState(kit::material(ColorRGB(1, 1, 1), ColorRGB(0.4f, 0.4f, 0.5f), 26.0f).Get());
  owner->SetRenderState(picture(FLOOR_PICTURE, Texture::CLAMP_S_CLAMP_T).Get());
  return owner;
}

// A wall behind everything, its picture drifting sideways; it turns with the camera.
RefPtr<TriMesh> backdrop() {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(4));
  RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(4));
  // Corners run counter-clockwise seen from +z, the side the normals face, and both triangles in
  // the index list keep that winding. The texture coordinates built from them span -1 to 2 across
  // and -0.6 to 1.6 up, so the picture tiles.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    (*vertices)[i] = Vector3(16.0f * corners[i][0], 12.0f * corners[i][1], 0.0f);
    (*normals)[i] = Vector3(0.0f, 0.0f, 1.0f);
    (*uv)[i] = Vector2(0.5f + 1.5f * corners[i][0], 0.5f + 1.1f * corners[i][1]);
  }
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6));
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) (*indices)[i] = order[i];
  RefPtr<TriMesh> wall(new TriMesh(4, vertices, normals, nullptr, uv, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 2, indices, nullptr));
  wall->SetName("Backdrop");
  wall->local_translate = Vector3(0.0f, 0.0f, -14.0f);
  RefPtr<EffectTexTransformer> scroll(new EffectTexTransformer());
  scroll->SetName("Backdrop scroll");
  // A shift of exactly 1 is one whole tile under wrapping, so the repeat after 16 s is seamless.
  // The other track returns to 0 for the same reason.
  kit::float_track(scroll.Get(), 10243, {{0.0f, 0.0f}, {kSection, 1.0f}}, VeldController::KEY_LINEAR, true);
  kit::float_track(scroll.Get(), 10244, {{0.0f, 0.0f}, {kSection / 2, 0.25f}, {kSection, 0.0f}},
                   VeldController::KEY_LINEAR, true);
  wall->AttachEffect(scroll.Get());
  RefPtr<MaterialState> dim = kit::material(ColorRGB(0.1f, 0.06f, 0.2f), ColorRGB(0, 0, 0), 0.0f);
  dim->ambient = ColorRGB(0.0f, 0.0f, 0.0f);
  dim->emissive = ColorRGB(0.07f, 0.04f, 0.14f);
  wall->SetRenderState(dim.Get());
  wall->SetRenderState(picture(BACKDROP_PICTURE, Texture::WRAP_S_WRAP_T).Get());
  return wall;
}

}  // namespace

RefPtr<Node> build_sparks() {
  RefPtr<Node> root = new Node();
  root->SetName("Sparks");
  RefPtr<LightState> lights = new LightState();
  RefPtr<DirectionalLight> key = new DirectionalLight();
  key->SetName("Key");
  key->diffuse = ColorRGB(1.0f, 0.8f, 0.6f);
  key->specular = ColorRGB(1.0f, 1.0f, 1.0f);
  key->direction = kit::normalised(Vector3(-0.5f, -0.8f, -0.6f));
  // First and last keys differ on purpose: the light fades from 1.4 to 0.8 over the beat and snaps
  // back when the track repeats, which reads as a flash.
  kit::float_track(key.Get(), kit::PARAM_INTENSITY, {{0.0f, 1.4f}, {kBeat, 0.8f}}, VeldController::KEY_LINEAR, true);
  RefPtr<DirectionalLight> rim = new DirectionalLight();
  rim->SetName("Rim");
  rim->diffuse = ColorRGB(0.3f, 0.5f, 1.0f);
  // Its z component is opposite to the key light's, so the cool light catches the edges the warm
  // one leaves dark.
  rim->direction = kit::normalised(Vector3(0.7f, 0.3f, 0.8f));
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.2f, 0.18f, 0.25f);
  lights->AttachLight(key.Get());
  lights->AttachLight(rim.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());

  // The camera rides a rig turning about the heart: a slow quarter turn over the section, closing in from bar 5.
  RefPtr<Node> rig = new Node();
  rig->SetName("Rig");
  RefPtr<KeyframeController> turn = new KeyframeController();
  std::vector<float> times;
  std::vector<Quaternion> turns;
  for (int bar = 0; bar <= 8; ++bar) {
    times.push_back(static_cast<float>(bar) * kBar);
    // Yaw runs from -0.55 to 0.75 radians, about 74 degrees in all; at bar 4 it is 0.10. The loop
    // includes bar 8, so the last of the nine keys lands on the section's end.
    const float yaw = -0.55f + 1.3f * static_cast<float>(bar) / 8.0f;
    turns.push_back(kit::turn(Vector3(0.0f, 1.0f, 0.0f), yaw));
  }
  turn->SetRotateKeys(times, turns);
  turn->SetMinTime(0.0f);
  turn->SetMaxTime(kSection);
  rig->AttachController(turn);
  root->AttachChild(rig);

  RefPtr<CameraNode> eye = kit::camera("Main", Vector3(0.0f, 2.0f, 12.0f), false, 50.0f);
  // Tilts the view down by about 14 degrees. The dolly below has translate keys only, so this
  // rotation stays, while the position given to the camera is replaced by the keys.
  eye->local_rotate = kit::turn(Vector3(1.0f, 0.0f, 0.0f), -0.24f);
  // The far planes must reach past the backdrop: with the eye at z = 13 and the wall at z = -14 in
  // the rig's space, that is 27 units along the axis.
  eye->GetCamera()->far_distance = eye->GetCamera()->clip_far = 60.0f;
  RefPtr<KeyframeController> dolly = new KeyframeController();
  // Times and positions pair up by index, so both lists need the same length. The eye comes in
  // from 13 to 11 by 8 s, to 8.5 by 12 s, then eases back to 9.5.
  dolly->SetTranslateKeys({0.0f, 4 * kBar, 6 * kBar, kSection}, {Vector3(0.0f, 2.6f, 13.0f), Vector3(0.0f, 2.0f, 11.0f),
                                                                 Vector3(0.0f, 1.3f, 8.5f), Vector3(0.0f, 1.6f, 9.5f)});
  dolly->SetMinTime(0.0f);
  dolly->SetMaxTime(kSection);
  eye->AttachController(dolly);
  // The lens kicks on every beat.
  kit::float_track(eye->GetCamera(), kit::PARAM_FOV, {{0.0f, 47.0f}, {kBeat * 0.25f, 50.0f}, {kBeat, 47.0f}},
                   VeldController::KEY_LINEAR, true);
  rig->AttachChild(eye);
  // As a child of the rig the wall follows the yaw and stays behind the heart, but it does not
  // follow the dolly, which moves only the eye.
  rig->AttachChild(backdrop());

  // These hang on the root instead of the rig, so they keep their place while the camera circles
  // them.
  root->AttachChild(floor_grid());
  root->AttachChild(embers());
  root->AttachChild(heart());
  root->AttachChild(crown());
  root->AttachChild(curves());
  root->AttachChild(comet());
  root->AttachChild(sparkles());
  return root;
}

}  // namespace demo_scene_sparks
