// The setup dialog (102) and the loading window (101): their templates and the
// setup dialog's procedure.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace shell {

constexpr int IDC_FULLSCREEN = 1000;
constexpr int IDC_RESOLUTION = 1003;
constexpr int IDC_PICTURE = 103;
constexpr int IDC_WEB = 1008;
constexpr int IDC_PROGRESS = 1009;
constexpr int ID_PLAY = 1;
constexpr int ID_EXIT = 2;

constexpr const char* WINDOW_TEXT = "SilverFathom";
constexpr const char* HOME_PAGE_ADDRESS = "https://silverfathom.example.org/";

constexpr int RESOLUTION_COUNT = 9;
struct ResolutionC {
  int width;
  int height;
  const char* text;
};
extern const ResolutionC RESOLUTIONS[RESOLUTION_COUNT];

// The setup dialog's choices; set by PLAY DEMO.
struct SetupChoiceC {
  bool full_screen = false;
  int resolution_index = 3;
};

platform::DialogTemplate setup_dialog_template();
platform::DialogTemplate loading_window_template();

class SetupDialogProcC final : public platform::DialogProcedureC {
 public:
  // open_home_page is called for "WEB" with the address (null: the platform's browser).
  using OpenHomePageFn = bool (*)(const std::string& address);
  SetupDialogProcC(SetupChoiceC& choice, OpenHomePageFn open_home_page)
      : m_choice(choice), m_open_home_page(open_home_page) {}
  void on_init(platform::DialogC& dialog) override;
  void on_command(platform::DialogC& dialog, int id) override;

 private:
  SetupChoiceC& m_choice;
  OpenHomePageFn m_open_home_page;
};

// Shows dialog 102; answers ID_PLAY, ID_EXIT, or -1 when it could not be shown.
int run_setup_dialog(SetupChoiceC& choice);

}  // namespace shell
