/*
 * Lays out the setup dialog and the loading window and handles the setup dialog's events. Both
 * templates start from base_template() and place their common controls alike, so the loading
 * window keeps the setup dialog's layout, with the input controls disabled and without the EXIT
 * and WEB buttons. run_setup_dialog() lends the caller's choice to the procedure, which writes to
 * it only on PLAY DEMO.
 */
#include "shell/setup_dialog.h"

#include "platform/browser.h"
#include "shell/resource_export.h"

namespace shell {

// The order matters: on_init() inserts entry i at position i of the list, and win_main() uses the
// selected position as an index into this table. The default index 3 is 800x600.
const ResolutionC RESOLUTIONS[RESOLUTION_COUNT] = {
    {400, 300, "400x300"},   {512, 384, "512x384"},     {640, 480, "640x480"},
    {800, 600, "800x600"},   {1024, 768, "1024x768"},   {1152, 864, "1152x864"},
    {1280, 960, "1280x960"}, {1280, 1024, "1280x1024"}, {1600, 1200, "1600x1200"},
};

namespace {

using platform::DialogControl;
using platform::DialogControlKind;

DialogControl control(int id, DialogControlKind kind, const char* text, int x, int y, int w, int h,
                      bool disabled = false) {
  DialogControl c;
  c.id = id;
  c.kind = kind;
  c.text = text;
  c.x = x;
  c.y = y;
  c.width = w;
  c.height = h;
  c.disabled = disabled;
  return c;
}

DialogControl picture(const char* name) {
  DialogControl c = control(IDC_PICTURE, DialogControlKind::kPicture, "", 3, 3, 267, 80);
  c.picture = load_resource_data("BITMAP", name, &c.picture_size);
  return c;
}

platform::DialogTemplate base_template() {
  platform::DialogTemplate t;
  t.width = 356;
  t.height = 86;
  t.icon = load_resource_data("ICON", "199", &t.icon_size);
  return t;
}

}  // namespace

platform::DialogTemplate setup_dialog_template() {
  platform::DialogTemplate t = base_template();
  t.controls = {
      control(IDC_FULLSCREEN, DialogControlKind::kCheckBox, "Fullscreen", 273, 32, 47, 10),
      control(ID_PLAY, DialogControlKind::kDefaultButton, "PLAY DEMO", 273, 2, 79, 15),
      control(IDC_RESOLUTION, DialogControlKind::kComboBox, "", 273, 18, 78, 104),
      picture("204"),
      control(ID_EXIT, DialogControlKind::kPushButton, "EXIT", 273, 71, 78, 11),
      control(IDC_WEB, DialogControlKind::kPushButton, "WEB", 273, 60, 78, 11),
      control(IDC_PROGRESS, DialogControlKind::kProgressBar, "", 273, 42, 77, 16),
  };
  return t;
}

platform::DialogTemplate loading_window_template() {
  platform::DialogTemplate t = base_template();
  t.controls = {
      picture("205"),
      control(IDC_FULLSCREEN, DialogControlKind::kCheckBox, "Fullscreen", 273, 32, 47, 10, true),
      control(IDC_RESOLUTION, DialogControlKind::kComboBox, "", 273, 18, 78, 104, true),
      control(IDC_PROGRESS, DialogControlKind::kProgressBar, "", 273, 42, 77, 16),
      control(ID_PLAY, DialogControlKind::kDefaultButton, "PLAY DEMO", 273, 2, 79, 15, true),
  };
  return t;
}

// Fullscreen starts ticked whatever m_choice.full_screen holds, while the list starts at
// m_choice.resolution_index.
void SetupDialogProcC::on_init(platform::DialogC& dialog) {
  dialog.set_checked(IDC_FULLSCREEN, true);
  dialog.set_window_text(WINDOW_TEXT);
  for (int i = 0; i < RESOLUTION_COUNT; ++i) dialog.combo_insert(IDC_RESOLUTION, i, RESOLUTIONS[i].text);
  dialog.combo_set_selection(IDC_RESOLUTION, m_choice.resolution_index);
}

void SetupDialogProcC::on_command(platform::DialogC& dialog, int id) {
  switch (id) {
    case ID_PLAY:
      // The choices are stored before the dialog ends, so the caller finds them when
      // run_setup_dialog() returns ID_PLAY.
      m_choice.full_screen = dialog.is_checked(IDC_FULLSCREEN);
      m_choice.resolution_index = dialog.combo_selection(IDC_RESOLUTION);
      dialog.end_dialog(ID_PLAY);
      break;
    case ID_EXIT:
      dialog.end_dialog(ID_EXIT);
      break;
    case IDC_FULLSCREEN:
      // The list can be used only while Fullscreen is ticked, but PLAY DEMO reads its selection in
      // either case.
      dialog.enable_control(IDC_RESOLUTION, dialog.is_checked(IDC_FULLSCREEN));
      break;
    case IDC_WEB:
      (m_open_home_page ? m_open_home_page : &platform::open_url)(HOME_PAGE_ADDRESS);
      break;
    default:
      break;
  }
}

int run_setup_dialog(SetupChoiceC& choice) {
  SetupDialogProcC procedure(choice, nullptr);
  return platform::run_modal_dialog(setup_dialog_template(), procedure);
}

}  // namespace shell
