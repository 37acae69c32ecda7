#pragma once
// Modal message boxes. With a display they are shown through SDL; without one
// (or with SF_NO_MESSAGE_BOX set in the environment) caption and text go to
// standard error and the default button is the answer. Tests install a
// MessageBoxRecorder, which records every box and answers without showing it.

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Type flags: buttons in the low 4 bits, icon in the next 4, default button above.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows the box and gives the button chosen (IDOK, IDCANCEL, IDYES or IDNO).
// Texts may be null (shown as empty).
int message_box(const char* text, const char* caption, unsigned type);

// The answer the box gives when nobody chooses: its default button.
int default_message_box_answer(unsigned type);

struct MessageBoxCall {
  std::string text;
  std::string caption;
  unsigned type = 0;
};

// While one exists every message_box call is recorded here and answered with
// the given answer (0: the box's default button). Recorders nest.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = 0);
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<MessageBoxCall> calls() const;
  void set_answer(int answer);

 private:
  friend int message_box(const char* text, const char* caption, unsigned type);
  int record(const char* text, const char* caption, unsigned type);

  mutable std::mutex m_mutex;
  std::vector<MessageBoxCall> m_calls;
  int m_answer;
  MessageBoxRecorder* m_previous;
};

}  // namespace platform
