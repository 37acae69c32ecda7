// A modal dialog showing a tree of rows under a view chooser: each row has a text
// and a small picture, and the rows under a row are asked of the source only when
// the row is first expanded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct TreeDialogRow {
  int id = 0;  // the source's handle of the row
  std::string text;
  int image = -1;  // index into the dialog's pictures; -1 for none
  bool expandable = false;
};

class TreeDialogSourceC {
 public:
  virtual ~TreeDialogSourceC() = default;
  // Rows under the row of that id, in order; the top rows under id -1.
  virtual std::vector<TreeDialogRow> rows(int parent_id) = 0;
};

// A picture of the row pictures: width x height RGB bytes, rows top down.
struct TreeDialogPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The open dialog as its caller may drive it; rows are addressed by their
// positions from the top (empty: the top level).
class TreeDialogC {
 public:
  virtual ~TreeDialogC() = default;
  // Expands the row as a click on its button would; false without such a row.
  virtual bool expand(const std::vector<int>& path) = 0;
  // Rows under the row as shown; -1 without such a row.
  virtual int row_count(const std::vector<int>& path) const = 0;
  virtual std::string row_text(const std::vector<int>& path) const = 0;
  virtual std::string view_text() const = 0;
  // Closes the dialog as its close box does.
  virtual void close() = 0;
};

struct TreeDialogSetup {
  std::string title;
  std::vector<std::string> views;  // entries of the chooser above the tree; the first is selected
  std::vector<TreeDialogPicture> pictures;
  int width = 360, height = 420;  // pixels
  // Runs once the dialog is on the screen.
  std::function<void(TreeDialogC&)> on_shown;
};

// Shows the dialog until it is closed; answers 0 then, or -1 when it cannot be
// shown (no display).
int run_tree_dialog(const TreeDialogSetup& setup, TreeDialogSourceC& source);

}  // namespace platform
