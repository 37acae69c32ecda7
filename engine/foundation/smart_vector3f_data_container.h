#pragma once

#include <memory>

#include "engine/foundation/normal_variants.h"
#include "engine/foundation/normals_triangles.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_typed_data_container.h"
#include "engine/foundation/vector3.h"

class SmartVector3fDataContainer final : public SmartTypedDataContainer<Vector3, 12> {
 public:
  static const TypeRecord TYPE;

  SmartVector3fDataContainer() = default;
  explicit SmartVector3fDataContainer(int count);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

  // As normals: the triangles they were last computed from (none while they
  // stand as given), and the normals of the same vertices computed from other
  // triangles, one container for each set.
  const NormalsTriangles& GetSourceTriangles() const { return m_source_triangles; }
  void SetSourceTriangles(const NormalsTriangles& triangles) { m_source_triangles = triangles; }
  SmartVector3fDataContainer* FindVariant(const NormalsTriangles& triangles) const;
  // A new container of as many normals as this one for the triangles, held
  // from the current scene's budget; null when refused.
  SmartVector3fDataContainer* AddVariant(const NormalsTriangles& triangles);

 protected:
  ~SmartVector3fDataContainer() override = default;

 private:
  NormalsTriangles m_source_triangles;
  std::unique_ptr<NormalVariants> m_variants;
};

// A counted reference to the container, or to a new empty one when it is null.
RefPtr<SmartVector3fDataContainer> AcquireSmartVector3fDataContainer(SmartVector3fDataContainer* container);
