#pragma once

#include <memory>

#include "engine/animation/quaternion_key_track.h"
#include "engine/animation/veld_controller.h"
#include "engine/animation/veld_key_list.h"

// Animates a rotation field held as a quaternion. Its raw keys become an
// engine-side key track at demo tick times, which every frame is evaluated
// at the current tick; a stream may carry the track ready-built.
class QuaternionVeldController : public VeldController {
 public:
  static const TypeRecord TYPE;

  // Raw key: time (seconds), w, x, y, z, spin count (int32), ease in, ease
  // out, tension, continuity, bias.
  static constexpr int RAW_KEY_SIZE = 44;
  static constexpr std::size_t RAW_VALUE = 4;
  static constexpr std::size_t RAW_SPINS = 20;
  static constexpr std::size_t RAW_SHAPE = 24;

  QuaternionVeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  int SaveHostData(ChunkWriterC& writer) override;
  int LoadHostData(ChunkReaderC& reader) override;
  int ResolveHostFiles(PlayerContext* context) override;
  void CollectHostFiles(std::vector<FileHandleC*>& files) override;
  int ExportHostParameters(PlayerContext* context) override;
  bool Update(float time) override;
  void UpdateTimeRange() override;
  // One unit and a key: an update searches the keys.
  std::size_t GetUpdateWork() const override;
  // No demo parameter is built: the keys become the key track (BuildKeyTrack).
  ParamC* BuildHostParameter() override;

  // Replaces the key track from the raw keys at the current record's time
  // base; 0 when there is no raw key list or no time base, else 1.
  int BuildKeyTrack();

  VeldKeyList* GetKeys() const { return m_keys.get(); }
  void SetKeys(std::unique_ptr<VeldKeyList> keys) { m_keys = std::move(keys); }
  QuaternionKeyTrack* GetKeyTrack() const { return m_track.get(); }
  void SetKeyTrack(std::unique_ptr<QuaternionKeyTrack> track) { m_track = std::move(track); }

 protected:
  ~QuaternionVeldController() override;

 private:
  std::unique_ptr<VeldKeyList> m_keys;
  std::unique_ptr<QuaternionKeyTrack> m_track;
};
