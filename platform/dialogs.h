// Dialog windows built from a template of controls (ids, kinds, texts and places in
// dialog units), driven by a procedure that gets the init and command notices and
// works on the dialog through DialogC. The toolkit runs on one thread at a time:
// a modal dialog on the thread that asks for it, a modeless dialog on a thread that
// then runs a message loop over a ThreadQueueC until the quit message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/thread_queue.h"

namespace platform {

enum class DialogControlKind { kCheckBox, kPushButton, kDefaultButton, kComboBox, kPicture, kProgressBar };

struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::kPushButton;
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  bool disabled = false;
  const unsigned char* picture = nullptr;  // an encoded picture (BMP or PNG) for kPicture
  size_t picture_size = 0;
};

struct DialogTemplate {
  int width = 0, height = 0;            // dialog units
  std::vector<DialogControl> controls;  // in tab order
  const unsigned char* icon = nullptr;
  size_t icon_size = 0;
};

// Dialog units to pixels for the template font.
int dialog_units_to_pixels_x(int units);
int dialog_units_to_pixels_y(int units);

// A live dialog, addressed by control id. Unknown ids are ignored (queries answer
// false or -1).
class DialogC {
 public:
  virtual ~DialogC() = default;
  virtual void set_window_text(const std::string& text) = 0;
  virtual void set_checked(int id, bool checked) = 0;
  virtual bool is_checked(int id) const = 0;
  virtual void enable_control(int id, bool enabled) = 0;
  virtual bool is_enabled(int id) const = 0;
  virtual void combo_insert(int id, int index, const std::string& text) = 0;
  virtual void combo_set_selection(int id, int index) = 0;
  virtual int combo_selection(int id) const = 0;                    // -1 when none
  virtual void progress_set_position(int id, int position) = 0;     // range 0 to 100
  virtual void progress_set_colour(int id, uint32_t colorref) = 0;  // 0x00BBGGRR
  virtual void end_dialog(int result) = 0;                          // modal dialogs only
};

class DialogProcedureC {
 public:
  virtual ~DialogProcedureC() = default;
  virtual void on_init(DialogC& dialog) = 0;
  // A button was pressed or the check box toggled; Esc and closing the window
  // come as command 2, Return as the default button's id.
  virtual void on_command(DialogC& dialog, int id) = 0;
};

// Starts the toolkit once (numbers keep "." as decimal point); false without a display.
bool dialogs_available();

// Shows the dialog modally; answers the value given to end_dialog, or -1 when the
// dialog cannot be shown.
int run_modal_dialog(const DialogTemplate& dialog_template, DialogProcedureC& procedure);

// Shows the dialog modeless (when the toolkit is there; dialog is null otherwise)
// and runs the thread's message loop: every message of the queue but the quit
// message goes to on_message. on_created runs before the window is shown,
// on_shown once it is on the screen (or at once without a window). Answers the
// quit message's wparam. The window is gone when this returns.
uintptr_t run_dialog_message_loop(const DialogTemplate& dialog_template, ThreadQueueC& queue,
                                  const std::function<void(DialogC* dialog)>& on_created,
                                  const std::function<void()>& on_shown,
                                  const std::function<void(DialogC* dialog, const ThreadMessage&)>& on_message);

}  // namespace platform
