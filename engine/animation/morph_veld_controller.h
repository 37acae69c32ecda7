#pragma once

#include <memory>
#include <vector>

#include "engine/animation/morph_key_track.h"
#include "engine/animation/veld_controller.h"

// Animates the vertex positions of a geometry by blending morph targets.
// Its raw keys become an engine-side key track at demo tick times; every
// frame the track is evaluated at the current tick into the geometry's
// vertices, and the normals of every geometry reading those vertices are left
// stale, to be rebuilt once when next read.
class MorphVeldController : public VeldController {
 public:
  static const TypeRecord TYPE;

  // A key as exported: time in seconds, seven shape values, weights.
  struct RawKey {
    float time = 0.0f;
    float shape[MorphKey::SHAPE_COUNT] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<float> weights;
  };
  using RawKeyList = std::vector<RawKey>;

  MorphVeldController();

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
  int SaveHostData(ChunkWriterC& writer) override;
  int LoadHostData(ChunkReaderC& reader) override;
  int ResolveHostFiles(PlayerContext* context) override;
  void CollectHostFiles(std::vector<FileHandleC*>& files) override;
  int ExportHostParameters(PlayerContext* context) override;
  bool Update(float time) override;
  // The targets.
  int GetHeldCount() const override { return static_cast<int>(m_targets.size()); }
  Object* GetHeld(int index) const override;
  void DropHeld(int index) override;
  void UpdateTimeRange() override;
  // One unit and a key: an update searches the keys (the blend pays itself).
  std::size_t GetUpdateWork() const override;
  // No demo parameter is built: the keys become the key track (BuildKeyTrack).
  ParamC* BuildHostParameter() override;

  // Replaces the key track from the raw keys at the current record's time
  // base; 0 without raw keys or time base, else 1 (an empty list builds none).
  int BuildKeyTrack();

  RawKeyList* GetKeys() const { return m_keys.get(); }
  void SetKeys(std::unique_ptr<RawKeyList> keys) { m_keys = std::move(keys); }
  MorphKeyTrack* GetKeyTrack() const { return m_track.get(); }
  void SetKeyTrack(std::unique_ptr<MorphKeyTrack> track) { m_track = std::move(track); }
  // The targets, held by reference; target i has index i.
  MorphKeyTrack::Targets& GetTargets() { return m_targets; }
  const MorphKeyTrack::Targets& GetTargets() const { return m_targets; }

 protected:
  ~MorphVeldController() override;

 private:
  std::unique_ptr<RawKeyList> m_keys;
  std::unique_ptr<MorphKeyTrack> m_track;
  MorphKeyTrack::Targets m_targets;
};
