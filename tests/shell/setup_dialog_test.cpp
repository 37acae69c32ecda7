// The setup dialog's procedure against a dialog that only records, and the two
// templates' controls.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell/setup_dialog.h"

namespace {

class RecordingDialog final : public platform::DialogC {
 public:
  void set_window_text(const std::string& text) override { title = text; }
  void set_checked(int id, bool c) override { checked[id] = c; }
  // count comes first because at throws for an id that was never set; such a box reads as
  // unchecked.
  bool is_checked(int id) const override { return checked.count(id) && checked.at(id); }
  // Stored inverted, so a control nobody has touched counts as enabled.
  void enable_control(int id, bool e) override { disabled[id] = !e; }
  bool is_enabled(int id) const override { return !(disabled.count(id) && disabled.at(id)); }
  // The index must lie between 0 and the current item count, since it becomes an insert position.
  // Inserting at a used index moves later items down, so items shows the final order.
  void combo_insert(int, int index, const std::string& text) override { items.insert(items.begin() + index, text); }
  void combo_set_selection(int, int index) override { selection = index; }
  int combo_selection(int) const override { return selection; }
  void progress_set_position(int, int) override {}
  void progress_set_colour(int, uint32_t) override {}
  void end_dialog(int r) override { result = r; }

  std::string title;
  std::map<int, bool> checked, disabled;
  std::vector<std::string> items;
  // Starts as no selection, so the 3 expected after on_init can only come from the procedure.
  int selection = -1;
  // Stays 0 until end_dialog is called, which is how the WEB check tells that the dialog is still
  // open.
  int result = 0;
};

// Global because record_open is a free function with no object to store the address in.
std::string g_opened;
bool record_open(const std::string& address) {
  g_opened = address;
  return true;
}

TEST(SetupDialogTest, StartsCheckedWithTheNineResolutionsAndTheDefaultSelected) {
  shell::SetupChoiceC choice;
  shell::SetupDialogProcC proc(choice, record_open);
  RecordingDialog d;
  proc.on_init(d);
  EXPECT_EQ(d.title, "SilverFathom");
  EXPECT_TRUE(d.is_checked(shell::IDC_FULLSCREEN));
  const std::vector<std::string> expected = {"400x300",  "512x384",  "640x480",   "800x600",  "1024x768",
                                             "1152x864", "1280x960", "1280x1024", "1600x1200"};
  EXPECT_EQ(d.items, expected);
  // Counting from 0, index 3 is "800x600".
  EXPECT_EQ(d.selection, 3);
}

TEST(SetupDialogTest, CommandsSetTheChoiceAndEndTheDialog) {
  shell::SetupChoiceC choice;
  shell::SetupDialogProcC proc(choice, record_open);
  RecordingDialog d;
  proc.on_init(d);

  // The box changes before the command is sent, as with a real click: the command carries only the
  // id, so the state has to be read from the dialog.
  d.set_checked(shell::IDC_FULLSCREEN, false);
  proc.on_command(d, shell::IDC_FULLSCREEN);
  EXPECT_FALSE(d.is_enabled(shell::IDC_RESOLUTION));
  d.set_checked(shell::IDC_FULLSCREEN, true);
  proc.on_command(d, shell::IDC_FULLSCREEN);
  EXPECT_TRUE(d.is_enabled(shell::IDC_RESOLUTION));

  proc.on_command(d, shell::IDC_WEB);
  EXPECT_EQ(g_opened, shell::HOME_PAGE_ADDRESS);
  EXPECT_EQ(d.result, 0) << "WEB does not end the dialog";

  d.set_checked(shell::IDC_FULLSCREEN, false);
  // on_init had selected 3; the cleared selection must reach the choice as -1, not be replaced by
  // a default.
  d.selection = -1;
  proc.on_command(d, shell::ID_PLAY);
  EXPECT_EQ(d.result, shell::ID_PLAY);
  EXPECT_FALSE(choice.full_screen);
  EXPECT_EQ(choice.resolution_index, -1);

  // A fresh dialog is needed because d already holds the play result. It also shows that exit
  // works without on_init on that dialog.
  RecordingDialog other;
  proc.on_command(other, shell::ID_EXIT);
  EXPECT_EQ(other.result, shell::ID_EXIT);
}

TEST(SetupDialogTest, TemplatesHoldTheControlsInOrderWithTheirPlaces) {
  using K = platform::DialogControlKind;
  struct Expect {
    int id;
    K kind;
    const char* text;
    int x, y, w, h;
    bool disabled;
  };
  // Order counts, since controls are compared by position.
  const std::vector<Expect> setup = {
      {1000, K::kCheckBox, "Fullscreen", 273, 32, 47, 10, false},
      {1, K::kDefaultButton, "PLAY DEMO", 273, 2, 79, 15, false},
      {1003, K::kComboBox, "", 273, 18, 78, 104, false},
      {103, K::kPicture, "", 3, 3, 267, 80, false},
      {2, K::kPushButton, "EXIT", 273, 71, 78, 11, false},
      {1008, K::kPushButton, "WEB", 273, 60, 78, 11, false},
      {1009, K::kProgressBar, "", 273, 42, 77, 16, false},
  };
  // Shared controls keep their setup places, but the box, list and play button are disabled; EXIT
  // and WEB are absent.
  const std::vector<Expect> loading = {
      {103, K::kPicture, "", 3, 3, 267, 80, false},
      {1000, K::kCheckBox, "Fullscreen", 273, 32, 47, 10, true},
      {1003, K::kComboBox, "", 273, 18, 78, 104, true},
      {1009, K::kProgressBar, "", 273, 42, 77, 16, false},
      {1, K::kDefaultButton, "PLAY DEMO", 273, 2, 79, 15, true},
  };
  const std::pair<platform::DialogTemplate, const std::vector<Expect>*> both[] = {
      {shell::setup_dialog_template(), &setup}, {shell::loading_window_template(), &loading}};
  for (const auto& [t, expect] : both) {
    EXPECT_EQ(t.width, 356);
    EXPECT_EQ(t.height, 86);
    // Must be fatal: the loop below indexes t.controls by the expected count and would run past a
    // shorter list.
    ASSERT_EQ(t.controls.size(), expect->size());
    for (size_t i = 0; i < expect->size(); ++i) {
      const platform::DialogControl& c = t.controls[i];
      const Expect& e = (*expect)[i];
      EXPECT_EQ(c.id, e.id) << i;
      EXPECT_EQ(c.kind, e.kind) << i;
      EXPECT_EQ(c.text, e.text) << i;
      EXPECT_EQ(c.x, e.x) << i;
      EXPECT_EQ(c.y, e.y) << i;
      EXPECT_EQ(c.width, e.w) << i;
      EXPECT_EQ(c.height, e.h) << i;
      EXPECT_EQ(c.disabled, e.disabled) << i;
    }
  }
  // The 267 x 80 unit picture box is the 400 x 140 pixel artwork.
  EXPECT_EQ(platform::dialog_units_to_pixels_x(267), 400);
  EXPECT_EQ(platform::dialog_units_to_pixels_y(80), 140);
}

}  // namespace
