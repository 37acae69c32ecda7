#include "engine/foundation/transform_composer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Each helper below stands for one product of a row (r0, r1, r2, r3) of an
// affine matrix with a factor whose last row is (0, 0, 0, 1). For finite
// values a product term x * 0 is a zero with the sign of x, and a sum of a
// value v and such zeros is v, except that a zero v ends negative only when
// every term is a negative zero. Rows are four-lane vectors; each lane does
// the scalar operations of the plain product in the same order.
typedef float Row __attribute__((vector_size(16)));
typedef int32_t Bits __attribute__((vector_size(16)));

Row LoadRow(const float* m) {
  Row r;
  std::memcpy(&r, m, sizeof r);
  return r;
}

void StoreRow(float* m, Row r) {
  std::memcpy(m, &r, sizeof r);
}

Row Broadcast(float x) {
  return Row{x, x, x, x};
}

// +0 in every lane, or -0 when every lane's sign is set.
Row ZeroOfAllSigns(Row r) {
  Bits b = reinterpret_cast<Bits>(r);
  b &= __builtin_shufflevector(b, b, 1, 0, 3, 2);
  b &= __builtin_shufflevector(b, b, 2, 3, 0, 1);
  b &= Bits{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  return reinterpret_cast<Row>(b);
}

uint32_t SignOf(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits & 0x80000000u;
}

float ZeroWithSign(uint32_t sign) {
  float zero;
  std::memcpy(&zero, &sign, sizeof zero);
  return zero;
}

// Times the identity.
Row CanonicalRow(Row r) {
  return r + ZeroOfAllSigns(r);
}

// Times the translation by t.
Row TranslateRow(Row r, Row t) {
  const Row p = r * t;
  const float w = p[0] + p[1] + p[2] + r[3];
  Row out = r + ZeroOfAllSigns(r);
  out[3] = w;
  return out;
}

// Times the rotation whose rows are m0, m1, m2 (last lanes 0).
Row RotateRow(Row r, Row m0, Row m1, Row m2) {
  const float z = ZeroOfAllSigns(r)[0];
  Row out = Broadcast(r[0]) * m0 + Broadcast(r[1]) * m1 + Broadcast(r[2]) * m2 + Broadcast(r[3] * 0.0f);
  out[3] = r[3] + z;
  return out;
}

// Times the diagonal scale s.
Row ScaleRow(Row r, const Vector3& s) {
  const uint32_t s0 = SignOf(r[0]), s1 = SignOf(r[1]), s2 = SignOf(r[2]), s3 = SignOf(r[3]);
  return Row{r[0] * s.x + ZeroWithSign(s1 & s2 & s3), r[1] * s.y + ZeroWithSign(s0 & s2 & s3),
             r[2] * s.z + ZeroWithSign(s0 & s1 & s3), r[3] + ZeroWithSign(s0 & s1 & s2)};
}

struct RotationRows {
  explicit RotationRows(const Matrix3& m)
      : r0{m.m[0], m.m[1], m.m[2], 0.0f}, r1{m.m[3], m.m[4], m.m[5], 0.0f}, r2{m.m[6], m.m[7], m.m[8], 0.0f} {}
  Row r0, r1, r2;
};

// True when every lane of the three rows is finite.
bool RowsFinite(Row a, Row b, Row c) {
  const Row zero = (a - a) + (b - b) + (c - c);
  const Bits equal = zero == Row{0.0f, 0.0f, 0.0f, 0.0f};
  return (equal[0] & equal[1] & equal[2] & equal[3]) != 0;
}

bool IsUnitScale(const Vector3& s) {
  return s.x == 1.0f && s.y == 1.0f && s.z == 1.0f;
}

bool HasAffineLastRow(const Matrix4& m) {
  return m.m[12] == 0.0f && m.m[13] == 0.0f && m.m[14] == 0.0f && m.m[15] == 1.0f;
}

Matrix4 ChainOfProducts(const Matrix4& base, const Vector3& translate, const Matrix3& rotation, const Vector3& scale,
                        const Quaternion& scale_rotation) {
  Matrix4 m = Matrix4::Multiply(base, Matrix4::Translation(translate));
  m = Matrix4::Multiply(m, Matrix4::FromMatrix3(rotation));
  Matrix4::ScaleInRotatedFrame(scale_rotation, m, scale);
  return m;
}

}  // namespace

void TransformComposer::Compose(const Matrix4& base, const Vector3& translate, bool rotation_is_identity,
                                const Matrix3& rotation, const Vector3& scale, const Quaternion& scale_rotation,
                                Matrix4& out) {
  const bool unit_scale = IsUnitScale(scale);
  const bool plain_scale_frame = IsIdentityRotation(scale_rotation);
  const bool scale_is_identity = unit_scale && plain_scale_frame;
  const Row t{translate.x, translate.y, translate.z, 0.0f};
  Row rows[3] = {LoadRow(&base.m[0]), LoadRow(&base.m[4]), LoadRow(&base.m[8])};
  for (Row& r : rows) r = TranslateRow(r, t);
  if (rotation_is_identity) {
    for (Row& r : rows) r = CanonicalRow(r);
  } else {
    const RotationRows m(rotation);
    for (Row& r : rows) r = RotateRow(r, m.r0, m.r1, m.r2);
  }
  if (scale_is_identity) {
    if (!rotation_is_identity) {
      for (Row& r : rows) r = CanonicalRow(r);
    }
  } else {
    const RotationRows to_frame(Quaternion::ToRotationMatrix(Quaternion::Inverse(scale_rotation)));
    const RotationRows from_frame(Quaternion::ToRotationMatrix(scale_rotation));
    for (Row& r : rows) {
      r = plain_scale_frame ? CanonicalRow(r) : RotateRow(r, to_frame.r0, to_frame.r1, to_frame.r2);
      r = unit_scale ? CanonicalRow(r) : ScaleRow(r, scale);
      r = plain_scale_frame ? CanonicalRow(r) : RotateRow(r, from_frame.r0, from_frame.r1, from_frame.r2);
    }
  }
  // Infinities and NaNs spread differently through the full products.
  if (!HasAffineLastRow(base) || !RowsFinite(rows[0], rows[1], rows[2])) {
    out = ChainOfProducts(base, translate, rotation, scale, scale_rotation);
    return;
  }
  StoreRow(&out.m[0], rows[0]);
  StoreRow(&out.m[4], rows[1]);
  StoreRow(&out.m[8], rows[2]);
  StoreRow(&out.m[12], Row{0.0f, 0.0f, 0.0f, 1.0f});
}

void TransformComposer::Compose(const Matrix4& base, const Vector3& translate, const Quaternion& rotate,
                                const Vector3& scale, const Quaternion& scale_rotation, Matrix4& out) {
  const bool rotation_is_identity = IsIdentityRotation(rotate);
  if (rotation_is_identity && IsUnitScale(scale) && IsIdentityRotation(scale_rotation) && IsPositiveZero(translate.x) &&
      IsPositiveZero(translate.y) && IsPositiveZero(translate.z) && HasAffineLastRow(base)) {
    const Row r0 = LoadRow(&base.m[0]), r1 = LoadRow(&base.m[4]), r2 = LoadRow(&base.m[8]);
    if (RowsFinite(r0, r1, r2)) {
      StoreRow(&out.m[0], CanonicalRow(r0));
      StoreRow(&out.m[4], CanonicalRow(r1));
      StoreRow(&out.m[8], CanonicalRow(r2));
      StoreRow(&out.m[12], Row{0.0f, 0.0f, 0.0f, 1.0f});
      return;
    }
  }
  const Matrix3 rotation = rotation_is_identity ? Matrix3::IDENTITY : Quaternion::ToRotationMatrix(rotate);
  Compose(base, translate, rotation_is_identity, rotation, scale, scale_rotation, out);
}

Matrix4 TransformComposer::ComposeByProducts(const Matrix4& base, const Vector3& translate, const Quaternion& rotate,
                                             const Vector3& scale, const Quaternion& scale_rotation) {
  return ChainOfProducts(base, translate, Quaternion::ToRotationMatrix(rotate), scale, scale_rotation);
}

Matrix3 TransformComposer::TimesIdentity(const Matrix3& m) {
  Matrix3 r;
  for (int row = 0; row < 3; ++row) {
    const float* in = &m.m[3 * row];
    if (!(std::isfinite(in[0]) && std::isfinite(in[1]) && std::isfinite(in[2]))) {
      return Matrix3::Multiply(m, Matrix3::IDENTITY);
    }
    const float z = ZeroWithSign(SignOf(in[0]) & SignOf(in[1]) & SignOf(in[2]));
    for (int col = 0; col < 3; ++col) r.m[3 * row + col] = in[col] + z;
  }
  return r;
}

Vector3 TransformComposer::IdentityTimes(const Vector3& v) {
  if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))) {
    return Matrix3::MultiplyVector(Matrix3::IDENTITY, v);
  }
  const float z = ZeroWithSign(SignOf(v.x) & SignOf(v.y) & SignOf(v.z));
  return Vector3(v.x + z, v.y + z, v.z + z);
}
