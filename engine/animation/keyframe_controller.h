#pragma once

#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/vector3.h"

// Animates a Spatial's local translate, rotate and uniform scale from three
// key tracks. The tracks share one time array (shared form, when the shared
// quantity is above 0) or carry their own.
class KeyframeController : public Controller {
 public:
  static const TypeRecord TYPE;

  KeyframeController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  bool Update(float time) override;
  // One unit and a key time: an update may search every track.
  std::size_t GetUpdateWork() const override;

  // Separate form: one track's times and keys (equal lengths expected).
  void SetTranslateKeys(std::vector<float> times, std::vector<Vector3> keys);
  void SetRotateKeys(std::vector<float> times, std::vector<Quaternion> keys);
  void SetScaleKeys(std::vector<float> times, std::vector<float> keys);
  // Shared form: the common times, then SetSharedQuantity sizes the three key arrays.
  void SetSharedTimes(std::vector<float> times);
  void SetSharedQuantity(int quantity);
  std::vector<Vector3>& GetTranslateKeys() { return m_translate.keys; }
  std::vector<Quaternion>& GetRotateKeys() { return m_rotate.keys; }
  std::vector<float>& GetScaleKeys() { return m_scale.keys; }

  bool IsShared() const { return m_shared_quantity > 0; }
  int GetSharedQuantity() const { return m_shared_quantity; }
  int GetTranslateQuantity() const { return m_translate.quantity; }
  int GetRotateQuantity() const { return m_rotate.quantity; }
  int GetScaleQuantity() const { return m_scale.quantity; }

  // Finds the keys around t in times[0 .. count-1], starting from the cached
  // index and leaving it for the next search.
  static void FindKeyInterval(const float* times, int count, int& cache, float t, int& lower, int& upper,
                              float& fraction);

 protected:
  ~KeyframeController() override;

 private:
  template <class Key>
  struct Track {
    int quantity = 0;
    std::vector<float> times;
    std::vector<Key> keys;
    int last = 0;
  };

  // Keys usable in a track: its quantity, at most what its arrays hold.
  template <class Key>
  int Usable(const Track<Key>& track) const;
  void ClearShared();

  Track<Vector3> m_translate;
  Track<Quaternion> m_rotate;
  Track<float> m_scale;
  int m_shared_quantity = 0;
  std::vector<float> m_shared_times;
  int m_shared_last = 0;
};
