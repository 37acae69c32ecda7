#pragma once

#include <cstdint>
#include <cstring>

#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/vector3.h"

// Composes world matrices as base x T x R x Rs^-1 x S x Rs with the bits of
// the plain Matrix4 product chain, but without its wasted work: only the three
// upper rows are computed (the last stays (0, 0, 0, 1)), and factors that are
// exactly the identity are skipped. A product with the identity is not quite a
// copy: it turns some negative zeros into positive ones, which the skipped
// factors reproduce. Non-finite input falls back to the plain chain.
class TransformComposer {
 public:
  // The rotation of a quaternion the engine converts to the exact identity,
  // itself and its inverse: no vector part, w 0 (the zero quaternion) or 1.
  static bool IsIdentityRotation(const Quaternion& q) {
    return IsPositiveZero(q.x) && IsPositiveZero(q.y) && IsPositiveZero(q.z) && (q.w == 0.0f || q.w == 1.0f);
  }

  // out = base x T(translate) x R x Rs^-1 x S(scale) x Rs, with R = rotation
  // (the matrix of the rotate quaternion; rotation_is_identity when it is
  // exactly the identity) and Rs that of scale_rotation.
  static void Compose(const Matrix4& base, const Vector3& translate, bool rotation_is_identity, const Matrix3& rotation,
                      const Vector3& scale, const Quaternion& scale_rotation, Matrix4& out);
  static void Compose(const Matrix4& base, const Vector3& translate, const Quaternion& rotate, const Vector3& scale,
                      const Quaternion& scale_rotation, Matrix4& out);
  // The same by the plain product chain.
  static Matrix4 ComposeByProducts(const Matrix4& base, const Vector3& translate, const Quaternion& rotate,
                                   const Vector3& scale, const Quaternion& scale_rotation);

  // Matrix3::Multiply(m, IDENTITY) and Matrix3::MultiplyVector(IDENTITY, v),
  // bit for bit, without the products.
  static Matrix3 TimesIdentity(const Matrix3& m);
  static Vector3 IdentityTimes(const Vector3& v);

 private:
  static bool IsPositiveZero(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits == 0;
  }
};
