#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/image.h"
#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/update_stamp.h"

// How one picture (an Image) is applied to a texture unit: filtering,
// mipmapping, wrap, environment mode and the texture-combiner settings.
// Destroying a texture makes every live renderer drop its device copy.
class Texture : public Object {
 public:
  static const TypeRecord TYPE;
  enum Correction { CM_AFFINE, CM_PERSPECTIVE, CM_QUANTITY };
  enum Apply { AM_REPLACE, AM_DECAL, AM_MODULATE, AM_BLEND, AM_ADD, AM_COMBINE, AM_QUANTITY };
  enum UvMode {
    CLAMP_S_CLAMP_T,
    CLAMP_S_WRAP_T,
    WRAP_S_CLAMP_T,
    WRAP_S_WRAP_T,
    CLAMP_BORDER_S_CLAMP_BORDER_T,
    UV_QUANTITY
  };
  enum Filter { FM_NEAREST, FM_LINEAR, FM_QUANTITY };
  enum Mipmap {
    MM_NONE,
    MM_NEAREST,
    MM_LINEAR,
    MM_NEAREST_NEAREST,
    MM_NEAREST_LINEAR,
    MM_LINEAR_NEAREST,
    MM_LINEAR_LINEAR,
    MM_QUANTITY
  };
  enum Envmap { EM_NONE, EM_IGNORE, EM_SPHERE, EM_QUANTITY };
  enum CombineFunction {
    CF_REPLACE,
    CF_MODULATE,
    CF_ADD,
    CF_ADD_SIGNED,
    CF_SUBTRACT,
    CF_INTERPOLATE,
    CF_DOT3_RGB,
    CF_DOT3_RGBA,
    CF_QUANTITY
  };
  enum CombineSource { CS_TEXTURE, CS_PRIMARY_COLOR, CS_CONSTANT, CS_PREVIOUS, CS_QUANTITY };
  enum CombineOperand { CO_SRC_COLOR, CO_ONE_MINUS_SRC_COLOR, CO_SRC_ALPHA, CO_ONE_MINUS_SRC_ALPHA, CO_QUANTITY };
  enum CombineScale { CSC_ONE, CSC_TWO, CSC_FOUR, CSC_QUANTITY };
  // Record sizes after Object's: before stream version 1.03, and from it on.
  static constexpr int OLD_STREAM_SIZE = 40;
  static constexpr int STREAM_SIZE = 120;

  Texture();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  int ExportHostParameters(PlayerContext* context) override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;

  // The texture's controllers, then the image's update.
  virtual void Update(float time);
  // Update, once per pass and time however many texture units name the
  // texture (every call outside a pass); false when it had run already.
  bool UpdateOnce(float time);

  Image* GetImage() const { return m_image; }
  void SetImage(Image* image) { m_image = image; }

  int32_t correction = CM_PERSPECTIVE;     // 1674
  int32_t apply = AM_REPLACE;              // 1675
  ColorRGB blend_color{0.0f, 0.0f, 0.0f};  // 1676
  int32_t uv_mode = CLAMP_S_CLAMP_T;       // 1677
  int32_t filter = FM_NEAREST;             // 1678
  int32_t mipmap = MM_NONE;                // 1679
  int32_t envmap = EM_NONE;                // 1680
  float priority = 1.0f;
  uint32_t device_texture_name = 0;             // a renderer's name for its copy; not streamed
  ColorRGB border_color{0.0f, 0.0f, 0.0f};      // 1681
  int32_t combine_function_rgb = CF_REPLACE;    // 1682
  int32_t combine_function_alpha = CF_REPLACE;  // 1683
  int32_t combine_source_rgb[3] = {};           // 1684..1686
  int32_t combine_source_alpha[3] = {};         // 1687..1689
  int32_t combine_operand_rgb[3] = {};          // 1690..1692
  int32_t combine_operand_alpha[3] = {};        // 1693..1695
  int32_t combine_scale_rgb = CSC_ONE;          // 1696
  int32_t combine_scale_alpha = CSC_ONE;        // 1697

 protected:
  ~Texture() override;

 private:
  RefPtr<Image> m_image;
  UpdateStamp m_update_stamp;
};
