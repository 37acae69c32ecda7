/*
 * Builds a 16-second camera flight along a valley: sky, terrain, a planetoid and a gate with a
 * tunnel, each made by its own helper as a subtree and joined in build_flight(). One path of timed
 * keys drives both the camera and the sky, which keeps the dusk centred on the eye. The gate and
 * the camera's passage through it line up because both take the valley's y at x = 42. The sky is
 * attached ahead of the solid parts, since it ignores depth and would otherwise paint over them.
 */
#include "tools/demo_scene_flight.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/foundation/ambient_light.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effect_model.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "tools/demo_scene_kit.h"
#include "tools/demo_scene_kit_flight.h"

namespace demo_scene_flight {

namespace kit = demo_scene_kit;
namespace fk = demo_scene_kit_flight;

namespace {

using Faces = std::vector<kit::Face>;

// Palette: a dusk over a dark grid.
const ColorRGB kHorizon(1.0f, 0.36f, 0.42f);
const ColorRGB kSkyMiddle(0.42f, 0.08f, 0.48f);
const ColorRGB kSkyTop(0.05f, 0.02f, 0.16f);
const ColorRGB kGround(0.07f, 0.02f, 0.13f);
const ColorRGB kGrid(1.0f, 0.22f, 0.78f);
const ColorRGB kNeon(0.2f, 0.95f, 1.0f);
const ColorRGB kStone(0.13f, 0.05f, 0.22f);

// Linear blend per channel: t = 0 gives a, t = 1 gives b, and t is not clamped. From kHorizon to
// kSkyMiddle at 0.45, red becomes 1.0 - 0.58 * 0.45 = 0.739.
ColorRGB mix(const ColorRGB& a, const ColorRGB& b, float t) {
  return ColorRGB(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

// All the faces end up in one mesh under one colour, so parts that need their own colour or their
// own switch track need separate calls.
RefPtr<TriMesh> glowing(const Faces& faces, const ColorRGB& colour, const char* name) {
  RefPtr<TriMesh> mesh = kit::mesh_of(faces);
  mesh->SetName(name);
  mesh->SetRenderState(fk::glow(colour).Get());
  return mesh;
}

// A mesh whose vertex colours glow, for the sky and the sun.
RefPtr<TriMesh> painted(const std::vector<Vector3>& points, const std::vector<ColorRGB>& colours,
                        const std::vector<int>& triangles, const char* name) {
  // The point count sizes every vertex array, so colours must hold at least as many entries as
  // points; a shorter list would be read past its end.
  const int n = static_cast<int>(points.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(n));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(n));
  RefPtr<SmartColorRGBDataContainer> paint(new SmartColorRGBDataContainer(n));
  for (int i = 0; i < n; ++i) {
    (*vertices)[i] = points[static_cast<std::size_t>(i)];
    (*normals)[i] = Vector3(-1.0f, 0.0f, 0.0f);
    (*paint)[i] = colours[static_cast<std::size_t>(i)];
  }
  // Indices come in threes and count from the start of this mesh's own points. The triangle count
  // passed below is the size divided by 3, so a leftover index would not form a triangle.
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(static_cast<int>(triangles.size())));
  for (std::size_t i = 0; i < triangles.size(); ++i) (*indices)[static_cast<int>(i)] = triangles[i];
  RefPtr<TriMesh> mesh(new TriMesh(n, vertices, normals, paint, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, static_cast<int>(triangles.size() / 3), indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  mesh->SetName(name);
  // The material's own glow is black because the colour is to come from the vertices: the state
  // below feeds them into the emission term.
  mesh->SetRenderState(fk::glow(ColorRGB(0, 0, 0)).Get());
  RefPtr<VertexColorState> source = new VertexColorState();
  source->enabled = true;
  source->mode = VertexColorState::SOURCE_EMISSION;
  source->face = VertexColorState::FACE_FRONT;
  mesh->SetRenderState(source.Get());
  return mesh;
}

// The dusk sky and a striped sun low down the valley: a drum around the eye
// that travels with it, drawn first, unfogged and without depth.
RefPtr<Node> sky() {
  RefPtr<Node> sky = new Node();
  sky->SetName("Sky");
  // Overrides the root's haze for this subtree. That haze is complete at 360 and the drum stands
  // at 420, so with it on the whole sky would turn into flat fog colour.
  RefPtr<FogState> clear = new FogState();
  clear->enabled = false;
  sky->SetRenderState(clear.Get());
  // A default depth state leaves the test off, replacing the root's state here. Within the sky,
  // order alone decides what is in front, so the dusk has to be attached before the sun.
  sky->SetRenderState(new ZBufferState());
  std::vector<Vector3> points;
  std::vector<ColorRGB> colours;
  std::vector<int> triangles;
  const float radius = 420.0f;
  const int sides = 16;
  // Heights and tints pair up by index, seven of each, giving six bands; the 7 in the band loop
  // must change with them. The first two tints are equal, so the drum is plain horizon colour from
  // -400 up to -10.
  const float heights[] = {-400.0f, -10.0f, 20.0f, 70.0f, 150.0f, 280.0f, 500.0f};
  const ColorRGB tints[] = {kHorizon,
                            kHorizon,
                            mix(kHorizon, kSkyMiddle, 0.45f),
                            mix(kHorizon, kSkyMiddle, 0.85f),
                            kSkyMiddle,
                            mix(kSkyMiddle, kSkyTop, 0.7f),
                            kSkyTop};
  // Each side is a flat panel between two angles, and the last one ends at a full turn to close
  // the drum. Every quad has four vertices of its own: 16 sides by 6 bands make 384 vertices and
  // 192 triangles.
  for (int side = 0; side < sides; ++side) {
    const float a0 = 6.2831853f * static_cast<float>(side) / sides;
    const float a1 = 6.2831853f * static_cast<float>(side + 1) / sides;
    const Vector3 p0(radius * std::cos(a0), radius * std::sin(a0), 0.0f);
    const Vector3 p1(radius * std::cos(a1), radius * std::sin(a1), 0.0f);
    for (int band = 0; band + 1 < 7; ++band) {
      const int base = static_cast<int>(points.size());
      // Counter-clockwise seen from the inside.
      points.insert(points.end(), {p1 + Vector3(0, 0, heights[band]), p0 + Vector3(0, 0, heights[band]),
                                   p0 + Vector3(0, 0, heights[band + 1]), p1 + Vector3(0, 0, heights[band + 1])});
      colours.insert(colours.end(), {tints[band], tints[band], tints[band + 1], tints[band + 1]});
      triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  sky->AttachChild(painted(points, colours, triangles, "Dusk"));

  // The sun: slices of a disc, cut by gaps that widen toward its foot.
  points.clear();
  // The three lists have to be emptied together. New indices start from points.size(), so old
  // triangles left behind would pick up the sun's vertices instead of the dusk's.
  colours.clear();
  triangles.clear();
  const float sun = 78.0f;
  // Puts the disc at x = 400, just inside the drum. The drum's panels are flat, but even at the
  // disc's edge, y = 78, the panel lies at about x = 404, still behind it.
  const Vector3 centre(radius - 20.0f, 0.0f, 38.0f);
  const ColorRGB top(1.0f, 0.93f, 0.35f);
  const ColorRGB foot(1.0f, 0.25f, 0.55f);
  const int slices = 24;
  for (int s = 0; s < slices; ++s) {
    // The lower edge is raised to open a gap, so it is not const. Slices are 6.5 high: the lowest,
    // from -78 to -71.5, loses about 4.35 and starts near -73.65, while s = 10 loses only about
    // 1.37. From s = 11 up, z1 is no longer negative and the slices touch. The share removed stays
    // below 0.55 * 1.3 = 0.715, so no slice vanishes.
    float z0 = -sun + 2.0f * sun * static_cast<float>(s) / slices;
    const float z1 = -sun + 2.0f * sun * static_cast<float>(s + 1) / slices;
    if (z1 < 0.0f) z0 += (z1 - z0) * 0.55f * (-z1 / sun + 0.3f);  // the gap below each lower slice
    // Called after z0 has been raised, so the shortened slice still ends on the circle. The max
    // keeps the root's argument from going below zero through rounding at the very top and foot.
    auto half_width = [sun](float z) { return std::sqrt(std::max(0.0f, sun * sun - z * z)); };
    const float w0 = half_width(z0);
    const float w1 = half_width(z1);
    const int base = static_cast<int>(points.size());
    points.insert(points.end(), {centre + Vector3(0, w0, z0), centre + Vector3(0, -w0, z0),
                                 centre + Vector3(0, -w1, z1), centre + Vector3(0, w1, z1)});
    const ColorRGB c0 = mix(foot, top, (z0 + sun) / (2.0f * sun));
    const ColorRGB c1 = mix(foot, top, (z1 + sun) / (2.0f * sun));
    colours.insert(colours.end(), {c0, c0, c1, c1});
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  sky->AttachChild(painted(points, colours, triangles, "Sun"));
  return sky;
}

// The landscape twice over: a dark ground pushed back in depth and the grid of
// its current triangles drawn over it. Both pages are simplified each frame.
RefPtr<Node> landscape() {
  RefPtr<Node> land = new Node();
  land->SetName("Land");
  // 65 samples a side are 64 steps of 5, or 320 units, so the page runs from -160 to 160 in both
  // directions around the origin.
  const int size = 65;
  const float spacing = 5.0f;
  const Vector2 origin(-160.0f, -160.0f);
  const std::vector<uint16_t> samples = fk::landscape_samples(size, origin.x, origin.y, spacing);

  RefPtr<TerrainPage> ground = new TerrainPage(size, samples, origin, 0.0f, 65.535f, spacing);
  ground->SetName("Ground");
  ground->AttachEffect(new EffectModel());
  ground->SetRenderState(fk::glow(kGround).Get());
  // Ground and grid lie at the same depth. The offset moves only the filled ground away from the
  // eye, with a part that grows with slope and a constant part, so that the lines win the depth
  // comparison instead of flickering through it.
  RefPtr<PolygonOffsetState> behind = new PolygonOffsetState();
  behind->fill_enabled = true;
  behind->scale = 1.0f;
  behind->bias = 2.0f;
  ground->SetRenderState(behind.Get());
  land->AttachChild(ground);

  // Takes the same samples, origin, height range and spacing as the ground; a change to one page
  // alone would lift the lines off the surface or sink them into it.
  RefPtr<TerrainPage> grid = new TerrainPage(size, samples, origin, 0.0f, 65.535f, spacing);
  grid->SetName("Grid");
  grid->AttachEffect(new EffectModel());
  grid->SetRenderState(fk::glow(kGrid).Get());
  RefPtr<WireframeState> lines = new WireframeState();
  lines->enabled = true;
  grid->SetRenderState(lines.Get());
  land->AttachChild(grid);
  return land;
}

// Used both as the planetoid's position and, in build_flight(), as the point the camera looks at,
// so moving it here keeps the two together.
const Vector3 kOrbit(-50.0f, -8.0f, 24.0f);

// A planetoid over the valley whose detail follows the distance to the eye:
// a lit body with the edges of its current level glowing on it.
RefPtr<Node> planetoid() {
  RefPtr<Node> orb = new Node();
  orb->SetName("Planetoid");
  orb->local_translate = kOrbit;
  // The spin sits on the parent so that body and edges turn as one.
  kit::spin(orb.Get(), Vector3(0.2f, 0.3f, 1.0f), 16.0f);
  RefPtr<ClodMesh> body = fk::planetoid(3, 8.0f, 7);
  body->SetName("Body");
  body->SetRenderState(fk::lit(ColorRGB(0.45f, 0.22f, 0.85f), ColorRGB(1.0f, 0.8f, 1.0f), 0.35f).Get());
  RefPtr<PolygonOffsetState> behind = new PolygonOffsetState();
  behind->fill_enabled = true;
  behind->scale = 1.0f;
  behind->bias = 2.0f;
  body->SetRenderState(behind.Get());
  orb->AttachChild(body);
  // The same levels over again, drawn as lines: the vertex arrays are shared,
  // the index array each mesh rewrites is its own.
  auto copy = [](auto* container) {
    using Container = std::remove_pointer_t<decltype(container)>;
    RefPtr<Container> twin(new Container());
    twin->GetVector() = container->GetVector();
    return twin;
  };
  // The temporary from copy() lives until the end of this statement, long enough for the new mesh
  // to take it over. Sharing the index array instead would let one mesh's change of level disturb
  // the triangles the other draws.
  RefPtr<ClodMesh> edges(new ClodMesh(body->GetVertexQuantity(), body->GetVertices(), body->GetNormals(), nullptr,
                                      nullptr, body->GetTriangleQuantity(), copy(body->GetIndices()).Get(),
                                      body->GetRecords()));
  edges->AttachEffect(new EffectModel());
  edges->SetName("Edges");
  edges->SetRenderState(fk::glow(kNeon).Get());
  RefPtr<WireframeState> lines = new WireframeState();
  lines->enabled = true;
  edges->SetRenderState(lines.Get());
  orb->AttachChild(edges);
  return orb;
}

// The gate: a wall across the valley with a tunnel through it, as three cells
// split at the wall's two faces. Each frame only the cell holding the eye is
// drawn, and what it sees through its doorways.
constexpr float kFront = 30.0f;
constexpr float kBack = 54.0f;
constexpr float kDoorHalf = 6.0f;
// The passage is 10 high between floor 4 and ceiling 14. The flight crosses it at z = 9, halfway,
// so changes to either value should be matched in the path in build_flight().
constexpr float kFloor = 4.0f;
constexpr float kCeiling = 14.0f;
constexpr float kWallTop = 24.0f;
constexpr float kWallFoot = -5.0f;
constexpr float kWallHalf = 32.0f;  // from the passage's axis

// The wall face at x with its doorway; facing -x (front) or +x (back).
Faces wall_face(float x, float gy, bool front) {
  // Names run left to right as seen by someone facing the wall, so the sides swap between front
  // and back. That order is what turns each face toward its viewer: the front spans run toward -y
  // and face -x, the back spans run toward +y and face +x.
  const float y_in = front ? gy + kDoorHalf : gy - kDoorHalf;
  const float y_out = front ? gy - kDoorHalf : gy + kDoorHalf;
  const float far_left = front ? gy + kWallHalf : gy - kWallHalf;
  const float far_right = front ? gy - kWallHalf : gy + kWallHalf;
  const float height = kWallTop - kWallFoot;
  // Four panels leave the doorway open: two side pieces 26 wide and the full 29 high, a piece 10
  // high above the door and one 9 high below it. They meet at their edges without overlapping.
  return {
      fk::face(Vector3(x, far_left, kWallFoot), Vector3(0, y_in - far_left, 0), Vector3(0, 0, height)),
      fk::face(Vector3(x, y_out, kWallFoot), Vector3(0, far_right - y_out, 0), Vector3(0, 0, height)),
      fk::face(Vector3(x, y_in, kCeiling), Vector3(0, y_out - y_in, 0), Vector3(0, 0, kWallTop - kCeiling)),
      fk::face(Vector3(x, y_in, kWallFoot), Vector3(0, y_out - y_in, 0), Vector3(0, 0, kFloor - kWallFoot)),
  };
}

// Neon trim around a doorway at x, a hair off the face.
Faces door_trim(float x, float gy, bool front) {
  // Moves the trim 0.05 toward the viewer, so that it does not share a depth with the wall behind
  // it.
  const float off = front ? -0.05f : 0.05f;
  const float t = 0.6f;
  const Vector3 o(x + off, 0, 0);
  const float y_in = front ? gy + kDoorHalf : gy - kDoorHalf;
  const float y_out = front ? gy - kDoorHalf : gy + kDoorHalf;
  const float dy = front ? -1.0f : 1.0f;  // from y_in toward y_out
  // The posts stand outside the opening and the lintel above it, so the doorway keeps its full
  // size. On the front the left post covers gy + 6.6 to gy + 6. Both posts are 10.6 high and so
  // fill the upper corners beside the lintel, which spans only the opening.
  return {
      fk::face(o + Vector3(0, y_in - dy * t, kFloor), Vector3(0, dy * t, 0), Vector3(0, 0, kCeiling - kFloor + t)),
      fk::face(o + Vector3(0, y_out, kFloor), Vector3(0, dy * t, 0), Vector3(0, 0, kCeiling - kFloor + t)),
      fk::face(o + Vector3(0, y_in, kCeiling), Vector3(0, y_out - y_in, 0), Vector3(0, 0, t)),
  };
}

RefPtr<Node> cell_contents(const char* name) {
  RefPtr<Node> node = new Node();
  node->SetName(name);
  return node;
}

RefPtr<Spatial> gate() {
  // 42 is the middle of the passage, between 30 and 54. build_flight() takes the same sample for
  // its path; if the two differed, the camera would miss the doorway.
  const float gy = fk::valley_y(42.0f);
  RefPtr<ConvexRegionManager> manager = new ConvexRegionManager();
  manager->SetName("Gate");
  // The manager is also the top of the BSP tree: this plane separates the approach from the rest,
  // and the node below splits that rest at the back face. An eye at x = 31 is past 30 but short of
  // 54, which selects the tunnel.
  manager->model_plane = Plane(Vector3(1, 0, 0), kFront);
  RefPtr<BspNode> split = new BspNode();
  split->SetName("Gate back");
  split->model_plane = Plane(Vector3(1, 0, 0), kBack);

  // Doorways, counter-clockwise seen from the cell they lead out of.
  auto doorway = [gy](float x, bool looking_forward) {
    std::vector<Vector3> corners = {Vector3(x, gy + kDoorHalf, kFloor), Vector3(x, gy - kDoorHalf, kFloor),
                                    Vector3(x, gy - kDoorHalf, kCeiling), Vector3(x, gy + kDoorHalf, kCeiling)};
    // Swapping the ends of the lower and upper edge reverses the winding while the outline stays
    // the same, so one opening can serve a view from either side.
    if (!looking_forward) std::swap(corners[0], corners[1]), std::swap(corners[2], corners[3]);
    return RefPtr<Portal>(new Portal(std::move(corners), nullptr, true));
  };
  // A portal leads one way only, so each of the two openings needs a pair, one for each cell
  // beside it.
  RefPtr<Portal> way_in = doorway(kFront, true);
  RefPtr<Portal> way_back = doorway(kFront, false);
  RefPtr<Portal> way_out = doorway(kBack, true);
  RefPtr<Portal> way_back_in = doorway(kBack, false);

  RefPtr<Node> before = cell_contents("Before the gate");
  before->AttachChild(glowing(wall_face(kFront, gy, true), kStone, "Front wall"));
  // The first edge runs toward -y and the second toward +x, which makes the slab over the passage
  // face up.
  before->AttachChild(glowing({fk::face(Vector3(kFront, gy + kWallHalf, kWallTop), Vector3(0, -2 * kWallHalf, 0),
                                        Vector3(kBack - kFront, 0, 0))},
                              kStone, "Wall top"));
  Faces front_trim = door_trim(kFront, gy, true);
  front_trim.push_back(fk::face(Vector3(kFront - 0.05f, gy + kWallHalf, kWallTop - 0.8f), Vector3(0, -2 * kWallHalf, 0),
                                Vector3(0, 0, 0.8f)));
  // Two upright strips, each 0.6 wide and mirrored about the axis: gy - 11 to gy - 10.4 and gy +
  // 10.4 to gy + 11. They stop at 23.2, where the band along the wall's top edge begins.
  for (const float side : {-11.0f, 10.4f}) {
    front_trim.push_back(fk::face(Vector3(kFront - 0.05f, gy + side + 0.6f, kFloor), Vector3(0, -0.6f, 0),
                                  Vector3(0, 0, kWallTop - 0.8f - kFloor)));
  }
  before->AttachChild(glowing(front_trim, kNeon, "Front trim"));

  RefPtr<Node> tunnel = cell_contents("Tunnel");
  const float length = kBack - kFront;
  // Floor, ceiling, left and right wall, in that order. The order of the two edges differs from
  // face to face because it decides the facing, and all four must face into the tunnel.
  tunnel->AttachChild(glowing(
      {
          fk::face(Vector3(kFront, gy + kDoorHalf, kFloor), Vector3(0, -2 * kDoorHalf, 0), Vector3(length, 0, 0)),
          fk::face(Vector3(kFront, gy - kDoorHalf, kCeiling), Vector3(0, 2 * kDoorHalf, 0), Vector3(length, 0, 0)),
          fk::face(Vector3(kFront, gy + kDoorHalf, kFloor), Vector3(length, 0, 0), Vector3(0, 0, kCeiling - kFloor)),
          fk::face(Vector3(kFront, gy - kDoorHalf, kFloor), Vector3(0, 0, kCeiling - kFloor), Vector3(length, 0, 0)),
      },
      kStone, "Tunnel walls"));
  // Rings of light that flash in turn on the beat.
  for (int r = 0; r < 5; ++r) {
    // The rings start at x = 32, 37, 42, 47 and 52 and are 0.5 deep, so the last ends at 52.5,
    // inside the back face at 54.
    const float x = kFront + 2.0f + 5.0f * static_cast<float>(r);
    const float t = 0.5f;
    const float in = 0.05f;
    Faces ring = {
        fk::face(Vector3(x, gy + kDoorHalf - in, kFloor), Vector3(t, 0, 0), Vector3(0, 0, kCeiling - kFloor)),
        fk::face(Vector3(x, gy - kDoorHalf + in, kFloor), Vector3(0, 0, kCeiling - kFloor), Vector3(t, 0, 0)),
        fk::face(Vector3(x, gy - kDoorHalf, kCeiling - in), Vector3(0, 2 * kDoorHalf, 0), Vector3(t, 0, 0)),
        fk::face(Vector3(x, gy + kDoorHalf, kFloor + in), Vector3(0, -2 * kDoorHalf, 0), Vector3(t, 0, 0)),
    };
    const std::string name = "Ring " + std::to_string(r + 1);
    RefPtr<TriMesh> mesh = glowing(ring, r % 2 == 0 ? kNeon : kGrid, name.c_str());
    const bool even = r % 2 == 0;
    // Rings 1, 3 and 5 show in the first half second, rings 2 and 4 in the second. The 0.5 is a
    // beat written out here, so a change of tempo has to reach these keys too.
    kit::switch_track(mesh.Get(), {{0.0f, even ? 1.0f : 0.0f}, {0.5f, even ? 0.0f : 1.0f}, {1.0f, 0.0f}});
    tunnel->AttachChild(mesh);
  }

  RefPtr<Node> beyond = cell_contents("Beyond the gate");
  beyond->AttachChild(glowing(wall_face(kBack, gy, false), kStone, "Back wall"));
  beyond->AttachChild(glowing(door_trim(kBack, gy, false), kNeon, "Back trim"));

  // Each region lists the portals that lead out of it, so the tunnel has two and the outer cells
  // one each.
  RefPtr<ConvexRegion> outside_front = new ConvexRegion({way_in}, before.Get());
  outside_front->SetName("Approach");
  RefPtr<ConvexRegion> inside = new ConvexRegion({way_back, way_out}, tunnel.Get());
  inside->SetName("Passage");
  RefPtr<ConvexRegion> outside_back = new ConvexRegion({way_back_in}, beyond.Get());
  outside_back->SetName("Far side");
  // The regions are built from their portals, so the portals have to exist first and start with no
  // neighbour. The links can be made only now, each to the region on the far side of its doorway.
  way_in->SetAdjacentRegion(inside.Get());
  way_back->SetAdjacentRegion(outside_front.Get());
  way_out->SetAdjacentRegion(outside_back.Get());
  way_back_in->SetAdjacentRegion(inside.Get());

  // The negative child covers smaller x. The order must follow the planes: approach below 30,
  // passage between 30 and 54, far side beyond.
  split->SetNegativeChild(inside.Get());
  split->SetPositiveChild(outside_back.Get());
  manager->SetNegativeChild(outside_front.Get());
  manager->SetPositiveChild(split.Get());
  return manager;
}

// The side offset is measured along y from the valley's line, positive to the left when flying
// toward +x. The height is absolute and does not follow the ground.
Vector3 on_valley(float x, float side, float z) {
  return Vector3(x, fk::valley_y(x) + side, z);
}

}  // namespace

RefPtr<Node> build_flight() {
  RefPtr<Node> root = new Node();
  root->SetName("Flight");
  RefPtr<LightState> lights = new LightState();
  RefPtr<DirectionalLight> sun = new DirectionalLight();
  sun->SetName("Low sun");
  sun->diffuse = ColorRGB(1.0f, 0.62f, 0.5f);
  sun->specular = ColorRGB(1.0f, 0.8f, 0.7f);
  // Points toward -x and down, away from the disc that sky() places at +x, so the light appears to
  // come from the visible sun.
  sun->direction = kit::normalised(Vector3(-1.0f, 0.1f, -0.35f));
  RefPtr<DirectionalLight> rim = new DirectionalLight();
  rim->SetName("Rim");
  rim->diffuse = ColorRGB(0.15f, 0.55f, 0.9f);
  rim->direction = kit::normalised(Vector3(0.6f, -0.5f, 0.4f));
  RefPtr<DirectionalLight> fill = new DirectionalLight();
  fill->SetName("Fill");
  fill->diffuse = ColorRGB(0.75f, 0.3f, 0.65f);
  fill->direction = kit::normalised(Vector3(1.0f, 0.4f, -0.6f));
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.12f, 0.06f, 0.18f);
  lights->AttachLight(sun.Get());
  lights->AttachLight(rim.Get());
  lights->AttachLight(fill.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());
  RefPtr<FogState> haze = new FogState();
  haze->enabled = true;
  // Haze grows linearly from 60 to 360, so a surface at 210 is half covered. Its colour is the
  // dusk's lowest tint, which lets distant land melt into the sky without an edge.
  haze->start = 60.0f;
  haze->end = 360.0f;
  haze->color = kHorizon;
  haze->density_function = FogState::DENSITY_LINEAR;
  root->SetRenderState(haze.Get());
  RefPtr<ZBufferState> depth = new ZBufferState();
  depth->enabled = true;
  depth->write = true;
  depth->compare_function = ZBufferState::COMPARE_LEQUAL;
  root->SetRenderState(depth.Get());

  RefPtr<CameraNode> eye = fk::flight_camera("Main", 55.0f, 0.5f, 720.0f);
  // The path holds y at this value and z at 9 for x = 31 and x = 53, just inside the two faces, so
  // the camera runs straight along the passage. The key before them takes the mean of this and the
  // valley's y at x = 12 to ease over to the axis.
  const float gy = fk::valley_y(42.0f);
  // Bars 1-2 high over the valley, 3-4 down past the planetoid, 5-6 along the
  // floor to the gate, into the passage on bar 7, out and up into the sun.
  const std::vector<fk::Key> path = {
      {0.0f, Vector3(-150.0f, -75.0f, 62.0f)}, {2.0f, Vector3(-128.0f, -52.0f, 46.0f)},
      {4.0f, on_valley(-104.0f, 6.0f, 28.0f)}, {6.0f, on_valley(-76.0f, 0.0f, 19.0f)},
      {7.0f, on_valley(-60.0f, -2.0f, 15.0f)}, {8.0f, on_valley(-40.0f, 0.0f, 12.0f)},
      {10.0f, on_valley(-8.0f, 0.0f, 10.0f)},  {11.0f, Vector3(12.0f, 0.5f * (fk::valley_y(12.0f) + gy), 9.0f)},
      {12.0f, Vector3(31.0f, gy, 9.0f)},       {13.0f, Vector3(53.0f, gy, 9.0f)},
      {14.0f, on_valley(76.0f, 0.0f, 18.0f)},  {16.0f, on_valley(92.0f, -3.0f, 21.0f)}};
  // The second list holds the points looked at and has times of its own, though both lists span 0
  // to 16 seconds. It rests on the planetoid from 3 to 6 seconds, then keeps ahead of the eye: at
  // 11 seconds the eye is at x = 12 and the target at 42.
  fk::fly(eye.Get(), path,
          {{0.0f, kOrbit + Vector3(-5.0f, -2.0f, -8.0f)},
           {3.0f, kOrbit},
           {6.0f, kOrbit},
           {7.5f, on_valley(-10.0f, 0.0f, 12.0f)},
           {9.0f, Vector3(30.0f, gy, 9.0f)},
           {11.0f, Vector3(42.0f, gy, 9.0f)},
           {12.5f, Vector3(90.0f, gy, 10.0f)},
           {14.0f, on_valley(160.0f, 0.0f, 30.0f)},
           {16.0f, on_valley(450.0f, 0.0f, 40.0f)}},
          1.0f / 16.0f);
  root->AttachChild(eye);

  RefPtr<Node> dusk = sky();
  // Given the same path and the same step as fk::fly(), so that the drum moves exactly with the
  // eye; different values would let the horizon drift.
  fk::follow(dusk.Get(), path, 1.0f / 16.0f);
  root->AttachChild(dusk);
  root->AttachChild(landscape());
  root->AttachChild(planetoid());
  root->AttachChild(gate());
  return root;
}

}  // namespace demo_scene_flight
