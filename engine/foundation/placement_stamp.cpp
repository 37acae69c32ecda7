/*
 * Decides whether a subtree must be placed again by comparing the time and the base's world state
 * with those recorded by the last call that was due.
 */
#include "engine/foundation/placement_stamp.h"

#include "engine/foundation/spatial.h"

bool PlacementStamp::IsDue(float time, const Spatial* base) {
  // Claim runs on every call, ahead of the short-circuiting test below, so a changed matrix cannot
  // keep the time from being claimed.
  const bool new_moment = m_stamp.Claim(time);
  const Matrix4& matrix = base != nullptr ? base->world_matrix : Matrix4::IDENTITY;
  const Matrix3& rotate = base != nullptr ? base->world_rotate : Matrix3::IDENTITY;
  const Vector3 translate = base != nullptr ? base->world_translate : Vector3(0.0f, 0.0f, 0.0f);
  const float scale = base != nullptr ? base->world_scale : 1.0f;
  if (!new_moment && matrix == m_matrix && rotate == m_rotate && translate == m_translate && scale == m_scale) {
    return false;
  }
  m_matrix = matrix;
  m_rotate = rotate;
  m_translate = translate;
  m_scale = scale;
  return true;
}
