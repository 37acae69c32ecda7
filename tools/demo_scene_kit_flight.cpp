/*
 * Computes terrain, a planetoid and camera moves from formulas, with z pointing up. A hash of
 * whole-number points feeds the noise, and noise and the valley's course give the terrain heights;
 * the planetoid takes its bumps from the same hash. Paths are sampled from a smooth curve at fixed
 * steps and become keyframes. Equal arguments give equal results, as no state is kept between
 * calls.
 */
#include "tools/demo_scene_kit_flight.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/render/effect_model.h"

namespace demo_scene_kit_flight {

namespace kit = demo_scene_kit;

namespace {

constexpr float kPi = 3.1415927f;

// Unsigned arithmetic wraps around by definition, so negative coordinates work too. The low 16
// bits over 65535 give 0 to 1, both ends included.
float hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// The slope is zero at t = 0 and t = 1, so neighbouring noise cells join without a crease.
float smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

float value_noise(float x, float y) {
  // floor and not a cast: a cast would take -0.5 to 0 instead of -1 and leave a negative fraction.
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const float u = smooth(x - fx);
  const float v = smooth(y - fy);
  const float a = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * u;
  const float b = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * u;
  return a + (b - a) * v;
}

// Sharp crests: folded noise, four octaves, 0..1.
float ridges(float x, float y) {
  float sum = 0.0f;
  float amplitude = 0.5f;
  float total = 0.0f;
  for (int octave = 0; octave < 4; ++octave) {
    // The fold puts the crest where the noise is 0.5: 0.5 gives 1, while 0.9 gives 0.2 and,
    // squared, 0.04.
    const float n = 1.0f - std::fabs(2.0f * value_noise(x, y) - 1.0f);
    sum += amplitude * n * n;
    total += amplitude;
    // The shift and the uneven factor keep the cell edges of the octaves from lining up.
    x = 2.03f * x + 17.0f;
    y = 2.03f * y + 5.0f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// Clamped before smoothing, so it stays 0 below lo and 1 above hi; lo must be less than hi.
float step_between(float lo, float hi, float t) {
  return smooth(std::min(1.0f, std::max(0.0f, (t - lo) / (hi - lo))));
}

// Hermite curve through keys, tangents from the neighbours' slopes.
Vector3 curve(const std::vector<Key>& keys, float t) {
  // Key times must rise strictly, since their differences are divisors. Outside the keys the curve
  // holds its end value, and no keys give the zero vector.
  const std::size_t n = keys.size();
  if (n == 0) return Vector3(0, 0, 0);
  if (t <= keys.front().time || n == 1) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  std::size_t i = 0;
  while (i + 2 < n && t >= keys[i + 1].time) ++i;
  auto slope = [&](std::size_t k) {
    const std::size_t a = k == 0 ? 0 : k - 1;
    const std::size_t b = std::min(k + 1, n - 1);
    return (keys[b].value - keys[a].value) * (1.0f / (keys[b].time - keys[a].time));
  };
  const float span = keys[i + 1].time - keys[i].time;
  const float s = (t - keys[i].time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Slopes are per second but s runs from 0 to 1, hence the factor span. Halfway, the keys weigh
  // 0.5 each and the slopes 0.125 and -0.125.
  return keys[i].value * (2 * s3 - 3 * s2 + 1) + slope(i) * (span * (s3 - 2 * s2 + s)) +
         keys[i + 1].value * (-2 * s3 + 3 * s2) + slope(i + 1) * (span * (s3 - s2));
}

// z is up here, while the hall's look_rotation takes y. The direction must be neither zero nor
// vertical, or right would have no length to normalise.
Quaternion facing(const Vector3& direction) {
  const Vector3 d = kit::normalised(direction);
  const Vector3 right = kit::normalised(kit::cross(d, Vector3(0.0f, 0.0f, 1.0f)));
  const Vector3 up = kit::cross(right, d);
  // Columns: right, up, backwards (the camera looks down its -z).
  const Matrix3 r(right.x, up.x, -d.x, right.y, up.y, -d.y, right.z, up.z, -d.z);
  return Quaternion::FromRotationMatrix(r);
}

}  // namespace

// The valley's centre line. The bell is 1 at x = 42, where y is exactly 4, and about 0.37 at 28 to
// either side.
float valley_y(float x) {
  // Straight where the gate stands.
  const float gate = std::exp(-((x - 42.0f) / 28.0f) * ((x - 42.0f) / 28.0f));
  return (14.0f * std::sin(x / 45.0f) + 6.0f * std::sin(x / 17.0f + 1.0f)) * (1.0f - gate) + 4.0f * gate;
}

float landscape_height(float x, float y) {
  const float off_centre = std::fabs(y - valley_y(x));
  // A narrow canyon where the gate stands.
  const float gate = std::exp(-((x - 42.0f) / 22.0f) * ((x - 42.0f) / 22.0f));
  const float floor = 1.2f + 1.6f * value_noise(x * 0.08f, y * 0.08f);
  const float mountains = 8.0f + 18.0f * gate + 48.0f * ridges(x * 0.018f + 3.0f, y * 0.018f + 7.0f);
  // A ridge across the far end hides the page's edge.
  const float far_ridge = 30.0f * step_between(105.0f, 150.0f, x) * (0.6f + 0.4f * ridges(x * 0.05f, y * 0.03f));
  // The walls rise between 9 and 38 from the centre line far from the gate, and between 8 and 18
  // at it.
  const float slopes = step_between(9.0f - gate, 38.0f - 20.0f * gate, off_centre);
  // The valley floor gets 40% of the far ridge, so the end is closed there too. The cap at 64
  // keeps the samples, stored in thousandths, within 16 bits: 64000 of 65535.
  return std::min(64.0f, floor + (mountains - floor) * slopes + far_ridge * (0.4f + 0.6f * slopes));
}

std::vector<uint16_t> landscape_samples(int size, float origin_x, float origin_y, float spacing) {
  std::vector<uint16_t> samples;
  samples.reserve(static_cast<std::size_t>(size) * size);
  // Rows run along x, one for each y. Whoever reads the samples has to scale them by 0.001.
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      const float h =
          landscape_height(origin_x + static_cast<float>(i) * spacing, origin_y + static_cast<float>(j) * spacing);
      samples.push_back(static_cast<uint16_t>(std::lround(std::max(0.0f, h) * 1000.0f)));
    }
  }
  return samples;
}

// Wound counter-clockwise about u cross v, so swapping u and v turns the face over. The edges must
// not be parallel.
kit::Face face(const Vector3& p, const Vector3& u, const Vector3& v) {
  return kit::Face{kit::normalised(kit::cross(u, v)), {p, p + u, p + u + v, p + v}};
}

RefPtr<MaterialState> glow(ColorRGB colour) {
  RefPtr<MaterialState> m(new MaterialState());
  m->emissive = colour;
  m->ambient = ColorRGB(0, 0, 0);
  m->diffuse = ColorRGB(0, 0, 0);
  m->specular = ColorRGB(0, 0, 0);
  m->shininess = 0.0f;
  return m;
}

// Ambient takes the full diffuse colour, where kit::material takes 30%, and shininess goes to the
// state as it is, not as an exponent over 128.
RefPtr<MaterialState> lit(ColorRGB diffuse, ColorRGB specular, float shininess) {
  RefPtr<MaterialState> m(new MaterialState());
  m->emissive = ColorRGB(0, 0, 0);
  m->ambient = diffuse;
  m->diffuse = diffuse;
  m->specular = specular;
  m->shininess = shininess;
  return m;
}

// Starts from an icosahedron and splits each triangle in four per level: 2 subdivisions give 20 *
// 16 = 320 triangles on 162 points. Triangles share their points, for smooth shading.
RefPtr<ClodMesh> planetoid(int subdivisions, float radius, unsigned seed) {
  const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vector3> points = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                                 {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
  for (Vector3& p : points) p = kit::normalised(p);
  std::vector<int> triangles = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
  for (int level = 0; level < subdivisions; ++level) {
    std::map<std::pair<int, int>, int> middles;
    // Two triangles walk their common edge in opposite directions; ordering the pair lets the
    // second find the first's point instead of adding a duplicate.
    auto middle = [&](int a, int b) {
      const std::pair<int, int> key(std::min(a, b), std::max(a, b));
      const auto found = middles.find(key);
      if (found != middles.end()) return found->second;
      points.push_back(kit::normalised(points[static_cast<std::size_t>(a)] + points[static_cast<std::size_t>(b)]));
      const int index = static_cast<int>(points.size()) - 1;
      middles.emplace(key, index);
      return index;
    };
    std::vector<int> finer;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
      const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
      const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    triangles = std::move(finer);
  }
  // Mounds and craters on the sphere.
  struct Bump {
    Vector3 centre;
    float height;
    float width;
  };
  std::vector<Bump> bumps;
  // Bumps depend on seed + k alone, so seeds less than 18 apart share some. Heights run from
  // -0.09, a crater, to 0.13, a mound.
  for (unsigned k = 0; k < 18; ++k) {
    const float a = 2.0f * kPi * hash(static_cast<int>(seed + k), 1);
    const float z = 2.0f * hash(static_cast<int>(seed + k), 2) - 1.0f;
    const float r = std::sqrt(1.0f - z * z);
    bumps.push_back({Vector3(r * std::cos(a), r * std::sin(a), z), 0.22f * hash(static_cast<int>(seed + k), 3) - 0.09f,
                     0.02f + 0.08f * hash(static_cast<int>(seed + k), 4)});
  }
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(static_cast<int>(points.size())));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vector3& d = points[i];
    float lift = 0.03f * std::sin(9.0f * d.x + 2.0f) * std::sin(11.0f * d.y) * std::sin(7.0f * d.z + 1.0f);
    // 1 - dot is 0 at the bump's centre. With height 0.1 and width 0.05, a point at dot 0.95 is
    // lifted by 0.1 * 0.37 = 0.037.
    for (const Bump& b : bumps) lift += b.height * std::exp(-(1.0f - d.Dot(b.centre)) / b.width);
    (*vertices)[static_cast<int>(i)] = d * (radius * (1.0f + lift));
  }
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(static_cast<int>(points.size())));
  for (std::size_t i = 0; i < points.size(); ++i) (*normals)[static_cast<int>(i)] = Vector3(0, 0, 0);
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    const Vector3& a = (*vertices)[triangles[t]];
    const Vector3 n = kit::cross((*vertices)[triangles[t + 1]] - a, (*vertices)[triangles[t + 2]] - a);
    // Not normalised yet: the length grows with the triangle's area, so larger triangles weigh
    // more in the sum.
    for (int k = 0; k < 3; ++k) (*normals)[triangles[t + static_cast<std::size_t>(k)]] += n;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    (*normals)[static_cast<int>(i)] = kit::normalised((*normals)[static_cast<int>(i)]);
  }
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(static_cast<int>(triangles.size())));
  for (std::size_t i = 0; i < triangles.size(); ++i) (*indices)[static_cast<int>(i)] = triangles[i];
  RefPtr<ClodMesh> mesh(new ClodMesh(static_cast<int>(points.size()), vertices, normals, nullptr, nullptr,
                                     static_cast<int>(triangles.size() / 3), indices));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

RefPtr<CameraNode> flight_camera(const char* name, float fov, float near_value, float far_value) {
  RefPtr<Camera> lens = new Camera();
  lens->SetName(name);
  lens->fov = fov;
  // The frustum gets the angle as well as the field above, so a change has to reach both.
  lens->SetFrustum(fov, 4.0f / 3.0f, near_value, far_value);
  lens->target_distance = 10.0f;
  RefPtr<CameraNode> node = new CameraNode(1, 1, lens.Get());
  node->SetName(name);
  return node;
}

// positions must not be empty, and step must be positive or the loop never reaches end. The last
// key lands exactly on end: 1 second in steps of 0.4 gives 0, 0.4, 0.8 and 1.
void follow(Spatial* node, const std::vector<Key>& positions, float step) {
  const float end = positions.back().time;
  std::vector<float> times;
  std::vector<Vector3> places;
  for (int i = 0;; ++i) {
    const float t = std::min(end, static_cast<float>(i) * step);
    times.push_back(t);
    places.push_back(curve(positions, t));
    if (t >= end) break;
  }
  RefPtr<KeyframeController> keys = new KeyframeController();
  keys->SetTranslateKeys(std::move(times), std::move(places));
  keys->SetMinTime(0.0f);
  keys->SetMaxTime(end);
  node->AttachController(keys);
  node->local_translate = curve(positions, 0.0f);
}

// Lasts as long as the longer list, while the shorter one holds its last value. The target must
// never be straight above or below the camera, because facing needs a horizontal part.
void fly(Spatial* node, const std::vector<Key>& positions, const std::vector<Key>& look_at, float step) {
  const float end = std::max(positions.back().time, look_at.back().time);
  std::vector<float> times;
  std::vector<Vector3> places;
  std::vector<Quaternion> turns;
  for (int i = 0;; ++i) {
    const float t = std::min(end, static_cast<float>(i) * step);
    const Vector3 at = curve(positions, t);
    Quaternion q = facing(curve(look_at, t) - at);
    // Keep neighbouring keys on the same side so each step turns the short way.
    if (!turns.empty()) {
      const Quaternion& p = turns.back();
      if (p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z < 0.0f) q = Quaternion(-q.w, -q.x, -q.y, -q.z);
    }
    times.push_back(t);
    places.push_back(at);
    turns.push_back(q);
    if (t >= end) break;
  }
  RefPtr<KeyframeController> keys = new KeyframeController();
  keys->SetTranslateKeys(times, std::move(places));
  // times is moved only in its second use; moved in the first, it could arrive here empty.
  keys->SetRotateKeys(std::move(times), std::move(turns));
  keys->SetMinTime(0.0f);
  keys->SetMaxTime(end);
  node->AttachController(keys);
  node->local_translate = curve(positions, 0.0f);
}

}  // namespace demo_scene_kit_flight
