/*
 * Builds a binary space partition by recursion through the constructor. Build takes the front
 * triangle's plane as the divider, ClassifyTriangle sends every other triangle to a side list, to
 * m_coincident or through SplitTriangle, and each side list that is not empty becomes a new
 * BspTree. The split tests compare distances with exact zero, which works because ClassifyTriangle
 * has already snapped small distances to zero. Callers can fill the input list with AddTriangle;
 * the build empties it.
 */
#include "engine/surfaces/bsp/bsp_tree.h"

#include <cfloat>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BspTree::TYPE("QsgBspTree", &BspNode::TYPE);

namespace {

// The point on the edge from a to b at parameter t, with its attributes.
struct CutVertex {
  Vector3 position;
  Vector3 normal;
  ColorRGB color;
  Vector2 texture;
};

CutVertex Corner(const BspTriangle& t, int i) {
  return CutVertex{t.positions[i], t.normals[i], t.colors[i], t.texture_coordinates[i]};
}

// Interpolates by signed distance: with d[a] = 3 and d[b] = -1, s is 3 / 4, so the cut lies three
// quarters of the way from a to b. The two distances must have opposite signs, which keeps the
// divisor away from zero and s between 0 and 1.
CutVertex Cut(const BspTriangle& t, const float d[3], int a, int b) {
  const float s = d[a] / (d[a] - d[b]);
  CutVertex v;
  v.position = t.positions[a] + s * (t.positions[b] - t.positions[a]);
  v.normal = t.normals[a] + s * (t.normals[b] - t.normals[a]);
  // A blend of two unit normals is shorter than one unit. Triangles without normals get zero
  // vectors from AddTriangle, which have no direction to normalize.
  if (t.has_normals) v.normal.Normalize();
  v.color =
      ColorRGB(t.colors[a].r + s * (t.colors[b].r - t.colors[a].r), t.colors[a].g + s * (t.colors[b].g - t.colors[a].g),
               t.colors[a].b + s * (t.colors[b].b - t.colors[a].b));
  v.texture = Vector2(t.texture_coordinates[a].x + s * (t.texture_coordinates[b].x - t.texture_coordinates[a].x),
                      t.texture_coordinates[a].y + s * (t.texture_coordinates[b].y - t.texture_coordinates[a].y));
  return v;
}

void Append(BspTriangleList& list, const BspTriangle& source, const CutVertex& a, const CutVertex& b,
            const CutVertex& c) {
  BspTriangle t;
  const CutVertex* v[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    t.positions[i] = v[i]->position;
    t.normals[i] = v[i]->normal;
    t.colors[i] = v[i]->color;
    t.texture_coordinates[i] = v[i]->texture;
  }
  t.has_normals = source.has_normals;
  t.has_colors = source.has_colors;
  t.has_texture_coordinates = source.has_texture_coordinates;
  list.push_back(t);
}

// Cuts edge (i1, i2) and the second edge that crosses the plane.
void SplitTriangle(const BspTriangle& t, const float d[3], int i0, int i1, int i2, BspTriangleList& positive,
                   BspTriangleList& negative) {
  // Requires d[i1] and d[i2] of opposite signs, and (i0, i1, i2) to be a rotation of (0, 1, 2).
  // Each piece lists its corners in the source's cyclic order, so the winding survives the cut.
  const CutVertex p = Cut(t, d, i1, i2);
  const CutVertex v0 = Corner(t, i0);
  const CutVertex v1 = Corner(t, i1);
  const CutVertex v2 = Corner(t, i2);
  // The sign of d[i0] decides the piece count: zero means the plane passes through that corner and
  // leaves two triangles, otherwise a second edge is cut and the four-sided part is divided,
  // giving three.
  if (d[i1] > 0.0f) {
    if (d[i0] < 0.0f) {
      const CutVertex q = Cut(t, d, i0, i1);
      Append(positive, t, p, q, v1);
      Append(negative, t, p, v2, v0);
      Append(negative, t, p, v0, q);
    } else if (d[i0] == 0.0f) {
      Append(positive, t, p, v0, v1);
      Append(negative, t, p, v2, v0);
    } else {
      const CutVertex r = Cut(t, d, i2, i0);
      Append(positive, t, p, r, v1);
      Append(positive, t, r, v0, v1);
      Append(negative, t, p, v2, r);
    }
  } else {
    if (d[i0] > 0.0f) {
      const CutVertex q = Cut(t, d, i1, i0);
      Append(positive, t, p, v2, v0);
      Append(positive, t, p, v0, q);
      Append(negative, t, p, q, v1);
    } else if (d[i0] == 0.0f) {
      Append(positive, t, p, v2, v0);
      Append(negative, t, p, v0, v1);
    } else {
      const CutVertex r = Cut(t, d, i0, i2);
      Append(positive, t, p, v2, r);
      Append(negative, t, v1, p, r);
      Append(negative, t, v1, r, v0);
    }
  }
}

}  // namespace

BspTree::BspTree(BspTriangleList& triangles) {
  Build(triangles);
}

int BspTree::RegisterStreamFactory() {
  // The leading :: reaches the free function; without it the name would resolve to this member.
  return ::RegisterStreamFactory(TYPE, &BspTree::CreateFromStream, nullptr);
}

Object* BspTree::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BspTree>();
}

StringTree* BspTree::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BspNode::BuildStringTree(true));
  return tree;
}

void BspTree::AddTriangle(BspTriangleList& list, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                          const Vector3* normals, const ColorRGB* colors, const Vector2* texture_coordinates) {
  BspTriangle t;
  t.positions[0] = v0;
  t.positions[1] = v1;
  t.positions[2] = v2;
  // Absent attributes are zero-filled so that Cut can blend every field without testing the flags.
  // An array that is passed must hold three elements.
  for (int i = 0; i < 3; ++i) {
    t.normals[i] = normals ? normals[i] : Vector3(0.0f, 0.0f, 0.0f);
    t.colors[i] = colors ? colors[i] : ColorRGB(0.0f, 0.0f, 0.0f);
    t.texture_coordinates[i] = texture_coordinates ? texture_coordinates[i] : Vector2(0.0f, 0.0f);
  }
  t.has_normals = normals != nullptr;
  t.has_colors = colors != nullptr;
  t.has_texture_coordinates = texture_coordinates != nullptr;
  list.push_back(t);
}

void BspTree::Build(BspTriangleList& triangles) {
  if (triangles.empty()) return;
  // Copied by value, because pop_front destroys the element.
  const BspTriangle first = triangles.front();
  triangles.pop_front();
  model_plane.normal =
      (first.positions[1] - first.positions[0]).NormalizedCross(first.positions[2] - first.positions[0]);
  model_plane.constant = model_plane.normal.Dot(first.positions[0]);
  m_coincident.push_back(first);
  if (triangles.empty()) return;
  BspTriangleList positive;
  BspTriangleList negative;
  while (!triangles.empty()) {
    const BspTriangle t = triangles.front();
    triangles.pop_front();
    ClassifyTriangle(t, positive, negative);
  }
  // The child's constructor runs the whole build of its side before it returns, so the local list
  // can be passed by reference. An empty side gets no child.
  if (!positive.empty()) SetPositiveChild(new BspTree(positive));
  if (!negative.empty()) SetNegativeChild(new BspTree(negative));
}

void BspTree::ClassifyTriangle(const BspTriangle& triangle, BspTriangleList& positive, BspTriangleList& negative) {
  float d[3];
  bool any_positive = false;
  bool any_negative = false;
  for (int i = 0; i < 3; ++i) {
    d[i] = model_plane.DistanceTo(triangle.positions[i]);
    if (d[i] > FLT_EPSILON) {
      any_positive = true;
    } else if (d[i] < -FLT_EPSILON) {
      any_negative = true;
    } else {
      // Exact zero keeps a nearly touching corner from causing a sliver cut and drops it out of
      // the sign products below.
      d[i] = 0.0f;
    }
  }
  if (any_positive && !any_negative) {
    positive.push_back(triangle);
  } else if (any_negative && !any_positive) {
    negative.push_back(triangle);
  } else if (!any_positive && !any_negative) {
    m_coincident.push_back(triangle);
  } else if (d[0] * d[1] < 0.0f) {
    // The crossing edge goes in as the last two indices. Distances (2, -1, 0) give a product of -2
    // here, so edge 0-1 is cut and corner 2, lying in the plane, yields one piece per side.
    SplitTriangle(triangle, d, 2, 0, 1, positive, negative);
  } else if (d[2] * d[0] < 0.0f) {
    SplitTriangle(triangle, d, 1, 2, 0, positive, negative);
  } else {
    // With both signs present and the other two edges ruled out, edge 1-2 must be the one that
    // crosses.
    SplitTriangle(triangle, d, 0, 1, 2, positive, negative);
  }
}
