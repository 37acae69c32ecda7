#pragma once

#include <cstdint>
#include <vector>

class ChunkReaderC;
class ChunkWriterC;
class Stream;

// A key of a morph track: a tick time and seven shape values (1 tension,
// 4 to 7 the incoming and outgoing tangent weights). Target keys add a target
// index, weight keys one weight per target.
class MorphKey {
 public:
  static constexpr int SHAPE_COUNT = 7;
  // Bytes of the common part of a record: time and the shape values.
  static constexpr int RECORD_SIZE = 4 + 4 * SHAPE_COUNT;

  virtual ~MorphKey() = default;

  int32_t GetTime() const { return m_time; }
  void SetTime(int32_t time) { m_time = time; }
  // Shape values by position 1 to 7; 0 / nothing for another position.
  float GetShape(int position) const;
  void SetShape(int position, float value);

  // Time, shape values, then the class's own part; target_count is the
  // number of weights a weight key carries.
  virtual void Write(Stream& stream, int target_count) const;
  virtual bool Read(Stream& stream, int target_count);
  virtual int WriteHost(ChunkWriterC& writer, int target_count) const;
  virtual int ReadHost(ChunkReaderC& reader, int target_count);
  // Bytes of the record for that many targets.
  virtual int GetRecordSize(int target_count) const { return RECORD_SIZE + 0 * target_count; }
  virtual int GetMemorySize() const { return static_cast<int>(sizeof(MorphKey)); }

 private:
  int32_t m_time = 0;
  float m_shape[SHAPE_COUNT] = {0, 0, 0, 0, 0, 0, 0};
};

// A key naming one morph target.
class MorphTargetKey : public MorphKey {
 public:
  int32_t GetTarget() const { return m_target; }
  void SetTarget(int32_t target) { m_target = target; }

  void Write(Stream& stream, int target_count) const override;
  bool Read(Stream& stream, int target_count) override;
  int WriteHost(ChunkWriterC& writer, int target_count) const override;
  int ReadHost(ChunkReaderC& reader, int target_count) override;
  int GetRecordSize(int) const override { return RECORD_SIZE + 4; }
  int GetMemorySize() const override { return static_cast<int>(sizeof(MorphTargetKey)); }

 private:
  int32_t m_target = 0;
};

// A key holding one weight per morph target.
class MorphWeightKey : public MorphKey {
 public:
  int GetWeightCount() const { return static_cast<int>(m_weights.size()); }
  // 0 outside the range.
  float GetWeight(int index) const;
  void SetWeight(int index, float value);
  void AppendWeight(float value) { m_weights.push_back(value); }
  std::vector<float>& GetWeights() { return m_weights; }
  const std::vector<float>& GetWeights() const { return m_weights; }

  // Exactly target_count weights are written and read (missing ones as 0).
  void Write(Stream& stream, int target_count) const override;
  bool Read(Stream& stream, int target_count) override;
  int WriteHost(ChunkWriterC& writer, int target_count) const override;
  int ReadHost(ChunkReaderC& reader, int target_count) override;
  int GetRecordSize(int target_count) const override { return RECORD_SIZE + 4 * target_count; }
  int GetMemorySize() const override;

 private:
  std::vector<float> m_weights;
};
