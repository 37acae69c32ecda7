#pragma once

#include <map>
#include <string>

#include "engine/animation/scalar_veld_controller.h"

// Animates one integer field (int style 0 plain, 1 labelled choice) or one
// boolean byte (int style 2) from keys on the demo timeline.
class IntVeldController : public ScalarVeldController {
 public:
  static const TypeRecord TYPE;

  enum IntStyle { INT_PLAIN = 0, INT_LABELS = 1, INT_BOOL = 2 };

  IntVeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetStreamSize() const override;
  int GetMemorySize() const override;
  bool Update(float time) override;
  ParamC* BuildHostParameter() override;

  void SetIntStyle(int style) { m_int_style = style; }
  int GetIntStyle() const { return m_int_style; }
  // False when the value has a label already.
  bool AddLabel(int value, const std::string& text);
  bool AddLabel(int value, const char* text) { return AddLabel(value, std::string(text != nullptr ? text : "")); }
  int GetLabelCount() const { return static_cast<int>(m_labels.size()); }
  // Labels in ascending value order; "" and 0 past the end.
  std::string GetLabel(int index) const;
  int GetLabelValue(int index) const;
  bool RemoveLabel(int index);

 protected:
  ~IntVeldController() override = default;

 private:
  std::map<int, std::string>::const_iterator LabelAt(int index) const;

  int32_t m_int_style = INT_PLAIN;
  std::map<int, std::string> m_labels;
};
