#pragma once

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/update_stamp.h"

class Spatial;

// Abstract base of the procedural effects attached to a Spatial. Effects form
// a chain: the Spatial holds the first, each effect holds the next by a counted
// reference; the owner link back to the Spatial is a plain pointer.
class EffectState : public Object {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 8;
  // Longest chain a stream may build.
  static constexpr int MAX_STREAM_CHAIN = 256;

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

  virtual void SetOwner(Spatial* owner) { m_owner = owner; }
  virtual int GetKind() const = 0;
  // Runs the effect's controllers with the time.
  virtual bool Update(float time);
  // Update, once per pass and time however many nodes name the effect (every
  // call outside a pass); false when it had run already.
  bool UpdateOnce(float time);
  // One-time hook after a scene is loaded.
  virtual bool Initialize() { return true; }
  // Issues the effect's drawing (once per mesh pass).
  virtual bool Draw() { return true; }

  Spatial* GetOwner() const { return m_owner; }
  EffectState* GetNext() const { return m_next; }
  void SetNext(EffectState* next) { m_next = next; }
  // True when following next links from this effect reaches the other.
  bool ChainReaches(const EffectState* other) const;

  bool enabled = true;

 protected:
  ~EffectState() override;
  EffectState() = default;

 private:
  Spatial* m_owner = nullptr;
  RefPtr<EffectState> m_next;
  // While a stream links: the effect whose next this one is, and an upper
  // bound of the effects after this one.
  EffectState* m_previous = nullptr;
  int m_tail = 0;
  UpdateStamp m_update_stamp;
};
