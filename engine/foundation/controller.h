#pragma once

#include <cstddef>
#include <memory>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/update_stamp.h"
#include "engine/foundation/weak_link.h"

class ControllerLookup;

// Abstract base of every engine controller: animates one Object (a weak
// link: the object owns its controllers), holds the next controller of the same object's chain by a
// counted reference, and carries the timing of the classic controllers.
class Controller : public Object {
 public:
  static const TypeRecord TYPE;

  enum RepeatType { RT_CLAMP = 0, RT_WRAP = 1, RT_CYCLE = 2 };
  enum Mode { MODE_PREPROCESS = 0, MODE_TRANSFORM = 1, MODE_POSTPROCESS = 2 };
  // The filter of a walk that updates every controller whatever its mode.
  static constexpr int ANY_MODE = -1;
  static const char* const REPEAT[3];  // "CLAMP", "WRAP", "CYCLE"
  static const char* const MODE[3];    // "PREPROCESS", "TRANSFORM", "POSTPROCESS"

  static constexpr int STREAM_SIZE = 32;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;

  // Stores the controlled object without counting it; it reads null once the object has gone.
  virtual void SetObject(Object* object);
  // Advances to the time (seconds) and writes the controlled values.
  virtual bool Update(float time) = 0;
  // The frame units one Update may do beyond what it pays itself: 1, or the
  // keys a keyed controller searches, the points a point controller moves.
  // Who runs a controller at many times in one frame pays this per run.
  virtual std::size_t GetUpdateWork() const { return 1; }
  // True for a timeline controller driving that parameter ID (the VeldController family).
  virtual bool MatchesParamId(int param_id) const;
  // The objects the controller holds by a count besides its next controller
  // (an IK controller's joints and goals, a morph controller's targets), by
  // index, for the walks over a loaded graph; an entry may be null.
  virtual int GetHeldCount() const { return 0; }
  virtual Object* GetHeld(int index) const;
  // Releases the entry at that index, which then reads null.
  virtual void DropHeld(int index);

  // The input time mapped through frequency, phase and the repeat type.
  float GetControlTime(float time) const;

  Object* GetObject() const { return m_object; }
  Controller* GetNextController() const { return m_next; }
  int GetRepeatType() const { return m_repeat_type; }
  void SetRepeatType(int repeat_type) { m_repeat_type = repeat_type; }
  float GetMinTime() const { return m_min_time; }
  void SetMinTime(float time) { m_min_time = time; }
  float GetMaxTime() const { return m_max_time; }
  void SetMaxTime(float time) { m_max_time = time; }
  float GetPhase() const { return m_phase; }
  void SetPhase(float phase) { m_phase = phase; }
  float GetFrequency() const { return m_frequency; }
  void SetFrequency(float frequency) { m_frequency = frequency; }
  bool IsActive() const { return m_active != 0; }
  void SetActive(bool active) { m_active = active ? 1 : 0; }
  int GetMode() const { return m_mode; }
  void SetMode(int mode) { m_mode = mode; }

  // True when following next links from start reaches this controller.
  bool IsInChain(const Controller* start) const;

  // The one walk of the per-frame updates: from first along the next links,
  // Update(time) on each controller of the mode (of every mode with
  // ANY_MODE), in chain order. In a pass, a controller already updated at
  // this time is not updated again, and a walk that reaches a controller
  // already walked with the same filter at this time stops there: the rest of
  // its chain has been walked. So however many objects start at a chain or
  // share its tail, a pass walks and updates each controller once per filter
  // and time. Outside a pass every walk updates the whole chain.
  static void UpdateChain(Controller* first, float time, int mode = ANY_MODE);

  // The first controller from first along the next links that drives the
  // parameter (MatchesParamId), or null. In a pass the answer is kept on
  // first (ControllerLookup), so that a pass walks a chain once for each
  // parameter it looks up, however many draws and steps look it up.
  static Controller* FindInChain(Controller* first, int param_id);

 protected:
  ~Controller() override;
  Controller();

 private:
  friend class Object;
  friend class Stream;

  int m_repeat_type = RT_CLAMP;
  float m_min_time = 0.0f;
  float m_max_time = 0.0f;
  float m_phase = 0.0f;
  float m_frequency = 1.0f;
  WeakLink<Object> m_object;
  RefPtr<Controller> m_next;
  uint8_t m_active = 1;
  int m_mode = MODE_TRANSFORM;
  // The last update and the walks through this controller (UpdateChain).
  UpdateStamp m_stamp;
  // The look-ups of the pass on the chain from here; made by the first.
  std::unique_ptr<ControllerLookup> m_lookup;
};
