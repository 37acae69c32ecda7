#pragma once

#include <cstdint>

#include "engine/foundation/object.h"
#include "engine/foundation/update_stamp.h"

class FileHandleC;

// A picture that stands for a file of the host demo system: its name is the
// host file's name. At draw time the file's importer makes the picture the
// current texture. The image is published to the host as an animatable file
// parameter "Image" (bound under the image's object ID and parameter ID 0).
class Image : public Object {
 public:
  static const TypeRecord TYPE;
  // Results of BindHostTexture.
  enum BindResult { BIND_OK = 0, BIND_NOT_HOST_LINKED = 1, BIND_UNAVAILABLE = 2 };

  Image();
  // Enters the image in the catalogue under the name.
  explicit Image(const char* name);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // The catalogued image of that name, or null.
  static Image* Find(const char* name);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int ResolveHostFiles(PlayerContext* context) override;

  // 0 when the picture is now the current texture (bound_by_name tells whether
  // the importer bound its own texture name), 1 without a host link, 2 when no
  // record, parameter, file or importable is available.
  virtual int BindHostTexture(bool& uploaded, bool& bound_by_name);
  virtual bool ExposeParameter(PlayerContext* context, int group_key);
  // Runs the controllers and sets the frame time from the top player record.
  virtual void Update(float time);
  // Update, once per pass and time however many textures name the image
  // (every call outside a pass); false when it had run already.
  bool UpdateOnce(float time);

  // Renames and moves the catalogue entry.
  void Rename(const char* name);
  int GetHostWidth();
  int GetHostHeight();
  // Bytes per pixel of the picture: 0 without a host link, 1 without a picture.
  int GetHostBytesPerPixel();
  // The picture's pixel rows, or null without a host link or a picture.
  const uint8_t* GetHostPixels();

  int32_t GetFrameTime() const { return m_frame_time; }
  FileHandleC* GetHostFileHandle() const { return m_host_file; }

 protected:
  ~Image() override;

 private:
  void EnterCatalogue();
  void LeaveCatalogue();
  // The image importable the exposed parameter yields at the frame time, or null.
  class ImageImportableC* FindHostImportable() const;

  int32_t m_frame_time = 0;
  FileHandleC* m_host_file = nullptr;
  UpdateStamp m_update_stamp;
};
