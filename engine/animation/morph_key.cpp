/*
 * Stores morph keys in two ways, through a Stream and through host chunks. Each derived key lets
 * MorphKey handle the time and shape values first and then adds its own part, so the common part
 * leads each record. Stream reads report the stream's failed state at the end, while the host
 * functions return an error number that is 0 on success. Read and write orders must stay paired.
 */
#include "engine/animation/morph_key.h"

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "engine/foundation/stream.h"

float MorphKey::GetShape(int position) const {
  // Positions start at 1, so position 6 reads m_shape[5].
  return position >= 1 && position <= SHAPE_COUNT ? m_shape[position - 1] : 0.0f;
}

void MorphKey::SetShape(int position, float value) {
  if (position >= 1 && position <= SHAPE_COUNT) m_shape[position - 1] = value;
}

void MorphKey::Write(Stream& stream, int) const {
  stream.Write(m_time);
  for (float v : m_shape) stream.Write(v);
}

bool MorphKey::Read(Stream& stream, int) {
  stream.Read(m_time);
  for (float& v : m_shape) stream.Read(v);
  return !stream.HasFailed();
}

int MorphKey::WriteHost(ChunkWriterC& writer, int) const {
  int error = writer.write(&m_time, 4);
  // Errors are combined with OR, so the second write is tried even after a failed first one. The
  // result tells whether something failed, not which error it was.
  error |= writer.write(m_shape, sizeof m_shape);
  return error;
}

int MorphKey::ReadHost(ChunkReaderC& reader, int) {
  int error = reader.read_i32(m_time);
  // Reading, unlike writing, stops at the first error and returns that code unchanged.
  if (error == 0) error = reader.read(m_shape, sizeof m_shape);
  return error;
}

void MorphTargetKey::Write(Stream& stream, int target_count) const {
  MorphKey::Write(stream, target_count);
  stream.Write(m_target);
}

bool MorphTargetKey::Read(Stream& stream, int target_count) {
  MorphKey::Read(stream, target_count);
  stream.Read(m_target);
  return !stream.HasFailed();
}

int MorphTargetKey::WriteHost(ChunkWriterC& writer, int target_count) const {
  return MorphKey::WriteHost(writer, target_count) | writer.write(&m_target, 4);
}

int MorphTargetKey::ReadHost(ChunkReaderC& reader, int target_count) {
  int error = MorphKey::ReadHost(reader, target_count);
  if (error == 0) error = reader.read_i32(m_target);
  return error;
}

float MorphWeightKey::GetWeight(int index) const {
  return index >= 0 && index < GetWeightCount() ? m_weights[static_cast<std::size_t>(index)] : 0.0f;
}

void MorphWeightKey::SetWeight(int index, float value) {
  if (index >= 0 && index < GetWeightCount()) m_weights[static_cast<std::size_t>(index)] = value;
}

int MorphWeightKey::GetMemorySize() const {
  return static_cast<int>(sizeof(MorphWeightKey) + sizeof(float) * m_weights.size());
}

void MorphWeightKey::Write(Stream& stream, int target_count) const {
  MorphKey::Write(stream, target_count);
  // GetWeight returns 0 past the end, which does the padding: two weights with target_count 4 are
  // written as both weights and two zeros. Weights beyond target_count are left out.
  for (int j = 0; j < target_count; ++j) stream.Write(GetWeight(j));
}

bool MorphWeightKey::Read(Stream& stream, int target_count) {
  MorphKey::Read(stream, target_count);
  // A negative count is turned into 0 before the cast, which would otherwise make it a huge size.
  m_weights.assign(static_cast<std::size_t>(target_count > 0 ? target_count : 0), 0.0f);
  for (float& w : m_weights) stream.Read(w);
  return !stream.HasFailed();
}

int MorphWeightKey::WriteHost(ChunkWriterC& writer, int target_count) const {
  int error = MorphKey::WriteHost(writer, target_count);
  for (int j = 0; j < target_count; ++j) {
    const float w = GetWeight(j);
    error |= writer.write(&w, 4);
  }
  return error;
}

int MorphWeightKey::ReadHost(ChunkReaderC& reader, int target_count) {
  int error = MorphKey::ReadHost(reader, target_count);
  m_weights.assign(static_cast<std::size_t>(target_count > 0 ? target_count : 0), 0.0f);
  // After an error the weights not yet reached keep the 0 assigned above.
  for (std::size_t j = 0; error == 0 && j < m_weights.size(); ++j) error = reader.read_float(m_weights[j]);
  return error;
}
