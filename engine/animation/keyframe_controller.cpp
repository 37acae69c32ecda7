/*
 * Moves a Spatial along translate, rotate and scale keys. Update turns the incoming time into a
 * control time, FindKeyInterval picks the two keys around it, and a Blend overload writes the mix
 * into the Spatial's local transform. In the shared form one search serves all three tracks; in
 * the separate form each track is searched with its own times and cached index. Load, Save and
 * GetStreamSize describe the same byte layout, a form flag followed by counts and arrays, so a
 * change to one needs the same change in the others.
 */
#include "engine/animation/keyframe_controller.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord KeyframeController::TYPE("QsgKeyframeController", &Controller::TYPE);

namespace {

std::string Indexed(std::size_t i) {
  return std::to_string(i) + ":";
}

StringTree* ListOf(const char* name, const std::vector<float>& values, int count) {
  StringTree* list = new StringTree(1, 1, 0, 0);
  list->SetString(0, name);
  // The count may be larger than the array, as the shared quantity is set apart from the times, so
  // the array's size ends the loop too.
  for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
    list->AddString(FormatFloat(Indexed(i).c_str(), values[i]));
  }
  return list;
}

StringTree* ListOf(const char* name, const std::vector<Vector3>& values, int count) {
  StringTree* list = new StringTree(1, 1, 0, 0);
  list->SetString(0, name);
  for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
    list->AddString(FormatVector3(Indexed(i).c_str(), values[i]));
  }
  return list;
}

StringTree* ListOf(const char* name, const std::vector<Quaternion>& values, int count) {
  StringTree* list = new StringTree(1, 1, 0, 0);
  list->SetString(0, name);
  for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
    list->AddString(FormatQuaternion(Indexed(i).c_str(), values[i]));
  }
  return list;
}

template <class Key>
void ReadArray(Stream& stream, std::vector<Key>& values, int count) {
  // The whole array is allocated before the first read, so callers check the count against the
  // bytes left first. A negative count would turn into a huge size here.
  values.assign(static_cast<std::size_t>(count), Key{});
  for (Key& v : values) stream.Read(v);
}

template <class Key>
void WriteArray(Stream& stream, const std::vector<Key>& values, int count) {
  // Missing entries are filled with Key{} so that the array takes exactly the length announced by
  // the count written before it.
  for (int i = 0; i < count; ++i) stream.Write(i < static_cast<int>(values.size()) ? values[i] : Key{});
}

void Blend(Spatial& spatial, const std::vector<Vector3>& keys, int lower, int upper, float fraction) {
  spatial.local_translate = keys[lower] + (keys[upper] - keys[lower]) * fraction;
}

// The trip through a rotation matrix means the sign of the slerp result is not kept: q and -q give
// the same matrix and so the same stored rotation.
void Blend(Spatial& spatial, const std::vector<Quaternion>& keys, int lower, int upper, float fraction) {
  const Quaternion q = Quaternion::Slerp(fraction, keys[lower], keys[upper]);
  spatial.local_rotate = Quaternion::FromRotationMatrix(Quaternion::ToRotationMatrix(q));
}

void Blend(Spatial& spatial, const std::vector<float>& keys, int lower, int upper, float fraction) {
  // Keys 1 and 3 at fraction 0.5 give 2, which then goes to all three axes.
  const float s = keys[lower] + (keys[upper] - keys[lower]) * fraction;
  spatial.local_scale = Vector3(s, s, s);
}

}  // namespace

KeyframeController::KeyframeController() = default;
KeyframeController::~KeyframeController() = default;

int KeyframeController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &KeyframeController::CreateFromStream, nullptr);
}

Object* KeyframeController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<KeyframeController>();
}

// A shared quantity of 0 is what makes IsShared false, so this returns the controller to the
// separate form. The tracks' keys are left alone; where SetSharedTimes emptied their own times,
// Usable gives 0 and they stay still until they are set again.
void KeyframeController::ClearShared() {
  m_shared_quantity = 0;
  m_shared_times.clear();
  m_shared_last = 0;
}

void KeyframeController::SetTranslateKeys(std::vector<float> times, std::vector<Vector3> keys) {
  ClearShared();
  // The shorter array decides: 5 times and 3 keys give 3. This has to come before the moves below,
  // which take the contents the sizes are read from.
  m_translate.quantity = static_cast<int>(std::min(times.size(), keys.size()));
  m_translate.times = std::move(times);
  m_translate.keys = std::move(keys);
  m_translate.last = 0;
}

void KeyframeController::SetRotateKeys(std::vector<float> times, std::vector<Quaternion> keys) {
  ClearShared();
  m_rotate.quantity = static_cast<int>(std::min(times.size(), keys.size()));
  m_rotate.times = std::move(times);
  m_rotate.keys = std::move(keys);
  m_rotate.last = 0;
}

void KeyframeController::SetScaleKeys(std::vector<float> times, std::vector<float> keys) {
  ClearShared();
  m_scale.quantity = static_cast<int>(std::min(times.size(), keys.size()));
  m_scale.times = std::move(times);
  m_scale.keys = std::move(keys);
  m_scale.last = 0;
}

// Does not switch to the shared form by itself, as IsShared looks at the quantity. After a
// separate form, the emptied track times leave nothing to play until SetSharedQuantity gets a
// value above 0.
void KeyframeController::SetSharedTimes(std::vector<float> times) {
  m_shared_times = std::move(times);
  m_shared_last = 0;
  m_translate.times.clear();
  m_rotate.times.clear();
  m_scale.times.clear();
}

void KeyframeController::SetSharedQuantity(int quantity) {
  m_shared_quantity = std::max(quantity, 0);
  const std::size_t n = static_cast<std::size_t>(m_shared_quantity);
  m_translate.quantity = m_rotate.quantity = m_scale.quantity = m_shared_quantity;
  // Keys already present survive a resize; new slots get a neutral pose of no offset, no rotation
  // and scale 1. A quantity of 0 empties the key arrays and leaves the shared form.
  m_translate.keys.resize(n, Vector3::ZERO);
  m_rotate.keys.resize(n, Quaternion::IDENTITY);
  m_scale.keys.resize(n, 1.0f);
}

template <class Key>
int KeyframeController::Usable(const Track<Key>& track) const {
  const std::vector<float>& times = IsShared() ? m_shared_times : track.times;
  const std::size_t n = std::min(times.size(), track.keys.size());
  // With a quantity of 10, 8 times and 6 keys the result is 6, so neither array is read past its
  // end.
  return std::max(0, std::min(track.quantity, static_cast<int>(n)));
}

// Needs count of at least 1 and ascending times. Times outside the range are held at the first or
// last key with fraction 0. With times 0, 10, 20, 30, cache 0 and t = 25, the search steps to
// index 2 and gives lower 2, upper 3 and fraction 0.5. Playback that advances in small steps
// therefore starts next to its answer.
void KeyframeController::FindKeyInterval(const float* times, int count, int& cache, float t, int& lower, int& upper,
                                         float& fraction) {
  fraction = 0.0f;
  if (cache < 0 || cache >= count) cache = 0;
  if (t <= times[0]) {
    lower = upper = cache = 0;
    return;
  }
  if (t >= times[count - 1]) {
    lower = upper = cache = count - 1;
    return;
  }
  int c = cache;
  if (t > times[c]) {
    int i = c + 1;
    // Cannot run off the end: t did not reach the last key's time in the test above, so the loop
    // stops there at the latest.
    while (t >= times[i]) {
      c = i;
      ++i;
    }
    lower = c;
    upper = i;
  } else if (t < times[c]) {
    int i = c - 1;
    // Stops at index 0 at the latest, since t is above the first time. A time exactly on a key
    // gives that key as upper with fraction 1, where the forward search gives it as lower with
    // fraction 0; both blend to the same key.
    while (t <= times[i]) {
      c = i;
      --i;
    }
    lower = i;
    upper = c;
  } else {
    // On the cached key, or a time that compares with nothing (NaN).
    lower = upper = c;
    return;
  }
  cache = c;
  // The searches leave t strictly above one of the two times and not past the other, so the times
  // differ and the divisor is not 0.
  fraction = (t - times[lower]) / (times[upper] - times[lower]);
}

std::size_t KeyframeController::GetUpdateWork() const {
  return 1 + m_shared_times.size() + m_translate.times.size() + m_rotate.times.size() + m_scale.times.size();
}

bool KeyframeController::Update(float time) {
  if (!IsActive()) return false;
  Spatial* spatial = GetObject() != nullptr ? GetObject()->CastTo<Spatial>() : nullptr;
  if (spatial == nullptr) return false;
  const float t = GetControlTime(time);
  int lower = 0;
  int upper = 0;
  float fraction = 0.0f;
  if (IsShared()) {
    const int n = std::min(m_shared_quantity, static_cast<int>(m_shared_times.size()));
    if (n <= 0) return false;
    FindKeyInterval(m_shared_times.data(), n, m_shared_last, t, lower, upper, fraction);
    // A track with fewer keys than the shared times is skipped once the interval passes its end.
    // With 4 rotate keys and upper at 6, the Spatial keeps the rotation it had while the other
    // tracks go on.
    if (Usable(m_translate) > upper) Blend(*spatial, m_translate.keys, lower, upper, fraction);
    if (Usable(m_rotate) > upper) Blend(*spatial, m_rotate.keys, lower, upper, fraction);
    if (Usable(m_scale) > upper) Blend(*spatial, m_scale.keys, lower, upper, fraction);
    return false;
  }
  auto run = [&](auto& track) {
    const int n = Usable(track);
    // An empty track leaves its part of the transform untouched, and FindKeyInterval must not be
    // called with a count of 0.
    if (n <= 0) return;
    FindKeyInterval(track.times.data(), n, track.last, t, lower, upper, fraction);
    Blend(*spatial, track.keys, lower, upper, fraction);
  };
  run(m_translate);
  run(m_rotate);
  run(m_scale);
  return false;
}

void KeyframeController::Load(Stream& stream, StreamLink& link) {
  Controller::Load(stream, link);
  // Everything is reset before reading, so an early return leaves no keys from an earlier load.
  ClearShared();
  m_translate = {};
  m_rotate = {};
  m_scale = {};
  uint8_t shared = 0;
  stream.Read(shared);
  if (shared != 0) {
    int32_t n = 0;
    if (!stream.Read(n) || n <= 0) return;
    // Time, translation, rotation and scale: 36 bytes a key.
    if (static_cast<std::size_t>(n) > stream.GetBytesLeft() / 36) {
      stream.Fail();
      return;
    }
    ReadArray(stream, m_shared_times, n);
    ReadArray(stream, m_translate.keys, n);
    ReadArray(stream, m_rotate.keys, n);
    ReadArray(stream, m_scale.keys, n);
    m_shared_quantity = m_translate.quantity = m_rotate.quantity = m_scale.quantity = n;
    return;
  }
  // A quantity of 0 or less is an empty track.
  auto read_track = [&stream](auto& track, std::size_t key_bytes) {
    int32_t n = 0;
    if (!stream.Read(n)) return false;
    if (n <= 0) return true;
    // A key costs its 4-byte time plus key_bytes: 16 for translate, 20 for rotate and 8 for scale.
    if (static_cast<std::size_t>(n) > stream.GetBytesLeft() / (4 + key_bytes)) {
      stream.Fail();
      return false;
    }
    track.quantity = n;
    ReadArray(stream, track.times, n);
    ReadArray(stream, track.keys, n);
    return true;
  };
  // An empty track returns true, so the next one is still read; only a failed count read or a
  // count too large for the stream stops the sequence.
  if (!read_track(m_translate, 12)) return;
  if (!read_track(m_rotate, 16)) return;
  read_track(m_scale, 4);
}

void KeyframeController::Save(Stream& stream) const {
  Controller::Save(stream);
  if (IsShared()) {
    const int n = m_shared_quantity;
    stream.Write(static_cast<uint8_t>(1));
    stream.Write(static_cast<int32_t>(n));
    WriteArray(stream, m_shared_times, n);
    WriteArray(stream, m_translate.keys, n);
    WriteArray(stream, m_rotate.keys, n);
    WriteArray(stream, m_scale.keys, n);
    return;
  }
  stream.Write(static_cast<uint8_t>(0));
  auto write_track = [&stream](const auto& track) {
    stream.Write(static_cast<int32_t>(track.quantity));
    // An empty track is stored as its count alone, which is why read_track goes on to the next
    // count at once.
    if (track.quantity > 0) {
      WriteArray(stream, track.times, track.quantity);
      WriteArray(stream, track.keys, track.quantity);
    }
  };
  write_track(m_translate);
  write_track(m_rotate);
  write_track(m_scale);
}

StringTree* KeyframeController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = new StringTree(1, 4, 0, 1);
  tree->SetString(0, FormatTitle(TYPE.GetName(), GetName()));
  tree->SetObject(this);
  if (IsShared()) {
    tree->AddString(FormatInt("quantity =", m_shared_quantity));
  } else {
    tree->AddString(FormatInt("translate quantity =", m_translate.quantity));
    tree->AddString(FormatInt("rotate quantity =", m_rotate.quantity));
    tree->AddString(FormatInt("scale quantity =", m_scale.quantity));
  }
  tree->AddChild(Controller::BuildStringTree(true));
  if (IsShared()) {
    tree->AddChild(ListOf("times", m_shared_times, m_shared_quantity));
    tree->AddChild(ListOf("translate keys", m_translate.keys, m_shared_quantity));
    tree->AddChild(ListOf("rotate keys", m_rotate.keys, m_shared_quantity));
    tree->AddChild(ListOf("scale keys", m_scale.keys, m_shared_quantity));
  } else {
    tree->AddChild(ListOf("translate times", m_translate.times, m_translate.quantity));
    tree->AddChild(ListOf("translate keys", m_translate.keys, m_translate.quantity));
    tree->AddChild(ListOf("rotate times", m_rotate.times, m_rotate.quantity));
    tree->AddChild(ListOf("rotate keys", m_rotate.keys, m_rotate.quantity));
    tree->AddChild(ListOf("scale times", m_scale.times, m_scale.quantity));
    tree->AddChild(ListOf("scale keys", m_scale.keys, m_scale.quantity));
  }
  return tree;
}

int KeyframeController::GetMemorySize() const {
  int size = Controller::GetMemorySize() + 48;
  if (IsShared()) {
    // 36 bytes a key is a time, a vector, a quaternion and a scale. The sum follows the
    // quantities, not the lengths or capacities of the vectors.
    size += 36 * m_shared_quantity;
  } else {
    size += 16 * m_translate.quantity + 20 * m_rotate.quantity + 8 * m_scale.quantity;
  }
  return size;
}

int KeyframeController::GetStreamSize() const {
  // The flag byte, the count and the keys: 10 shared keys add 365 bytes to the base size.
  if (IsShared()) return Controller::GetStreamSize() + 1 + 4 + 36 * m_shared_quantity;
  // The 12 covers three counts, which are present even for empty tracks. Two translate keys and
  // nothing else add 13 + 32 = 45 bytes.
  int size = Controller::GetStreamSize() + 1 + 12;
  if (m_translate.quantity > 0) size += 16 * m_translate.quantity;
  if (m_rotate.quantity > 0) size += 20 * m_rotate.quantity;
  if (m_scale.quantity > 0) size += 8 * m_scale.quantity;
  return size;
}
