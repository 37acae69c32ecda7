#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/weak_link.h"

class AnimControllerC;
class ParamC;
class VeldKeyList;

// Abstract base of the controllers keyed on the demo timeline. A controller
// exports itself as a demo parameter holding its keys at tick times, bound in
// the player's registry under (object ID, param ID); every frame it reads that
// parameter at the frame's tick and writes the value into the animated field.
// Time conversions and the registry come from the current PlayerContext.
class VeldController : public Controller {
 public:
  static const TypeRecord TYPE;

  enum KeyType { KEY_STEP = 0, KEY_LINEAR = 1, KEY_TCB = 2, KEY_BEZIER = 3 };
  enum OutOfRange { ORT_BEFORE = 0, ORT_AFTER = 1 };

  // Own bytes of the record, children excluded.
  static constexpr int STREAM_SIZE = 21;

  static const char* const WARNING_TEXT;          // with track and controller names
  static const char* const WARNING_TEXT_UNKNOWN;  // without them
  static const char* const WARNING_CAPTION;       // "Error"

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  bool MatchesParamId(int param_id) const override;

  virtual void SetKeyType(int key_type) { m_key_type = key_type; }
  virtual int GetKeyType() const { return m_key_type; }
  // Index 0 before, 1 after; other indices are ignored (read as 0).
  virtual void SetOutOfRangeType(int16_t index, int value);
  virtual int GetOutOfRangeType(int16_t index) const;
  // Seconds to ticks through the current record's time base; 0 without one.
  virtual int SecondsToTicks(float seconds) const;
  // Folds ticks into the key range for repeating out-of-range types.
  virtual int ApplyOutOfRange(int ticks) const;
  // Answers kept by look-ups by parameter ID drop (ControllerLookup).
  virtual void SetParamId(int param_id);
  virtual int GetParamId() const { return m_param_id; }
  virtual void SetExposed(uint8_t exposed) { m_exposed = exposed; }
  virtual uint8_t IsExposed() const { return m_exposed; }
  // Min and max time := the first and last key time.
  virtual void UpdateTimeRange() = 0;
  // The demo parameter built from the keys (owned by the caller), or null.
  virtual ParamC* BuildHostParameter() = 0;
  virtual bool NormalizeKeys() { return false; }
  // True when every key lies on the timeline's grid, each in a frame of its
  // own; otherwise shows the warning once per record and answers false.
  virtual bool CheckTimingSync(const VeldKeyList* keys) const;
  virtual void CopyOutOfRangeTypes(AnimControllerC* controller) const;
  virtual int GetHostKeyFlags() const;
  // Name of the object the controller (through any composite) animates, or null.
  virtual const char* GetTrackName() const;

  // Sub-controllers, held by weak links.
  std::vector<WeakLink<Controller>>& GetChildren() { return m_children; }
  const std::vector<WeakLink<Controller>>& GetChildren() const { return m_children; }

  // The parameter bound under the pair in the current record's registry, or null.
  static ParamC* FindHostParameter(int32_t object_id, int32_t param_id);
  // Bezier curve pieces (see EvaluateBezierSegment): the value at frac of a
  // key interval, its time curve solved by bisection.
  static float EvaluateBezierSegment(float frac, float y0, float y1, float out_time, float in_time, float out_value,
                                     float in_value);
  static float SolveBezierTime(float p0, float p1, float p2, float p3, float x);
  static float BisectBezier(float p0, float p1, float p2, float p3, float x, float lo, float hi);
  // Frame of the timing grid in ticks for a subdivision and grid divisor.
  static int TimingFrame(int beat_subdivision, int grid_divisor);

 protected:
  ~VeldController() override;
  VeldController();

  // Bytes of one raw key for a key type; 0 for an unknown type.
  static int KeySizeOf(int key_type);
  // The parameter's controller becomes the one given, or the given one is
  // released when it holds no key.
  static void AttachKeyController(ParamC* parameter, AnimControllerC* controller);
  // Builds the parameter and binds it in the context's registry, in the group
  // named after the track; 1 when nothing could be built.
  int ExportBuiltParameter(PlayerContext* context);

 private:
  int32_t m_key_type = KEY_LINEAR;
  int32_t m_out_of_range[2] = {0, 0};
  uint8_t m_exposed = 1;
  int32_t m_param_id = 0;
  std::vector<WeakLink<Controller>> m_children;
};
