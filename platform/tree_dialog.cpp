/*
 * Builds a GTK window with a combo box over a tree view and runs it in a main loop of its own
 * until something calls close(). The tree store holds the rows. The constructor asks the source
 * for the top rows, and GTK's test-expand-row signal fetches deeper ones: a placeholder child
 * marks a row whose children have not been asked for yet. The window, store and pictures live as
 * long as the dialog object, which run_tree_dialog keeps on its stack.
 */
#include "platform/tree_dialog.h"

#include <gtk/gtk.h>

#include "platform/dialogs.h"

namespace platform {
namespace {

// Store columns; their order must match the type list given to gtk_tree_store_new.
enum Column { COLUMN_PICTURE, COLUMN_TEXT, COLUMN_ID, COLUMN_PLACEHOLDER, COLUMN_COUNT };

// The dialog's window, its tree and the pictures; freed on every path out.
class GtkTreeDialogC : public TreeDialogC {
 public:
  GtkTreeDialogC(const TreeDialogSetup& setup, TreeDialogSourceC& source)
      : m_source(source), m_on_shown(setup.on_shown) {
    // A picture that cannot be made still takes its slot as null, so that the image indexes of the
    // rows keep pointing at the right entries.
    for (const TreeDialogPicture& p : setup.pictures) m_pictures.push_back(make_pixbuf(p));
    m_store = gtk_tree_store_new(COLUMN_COUNT, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_INT, G_TYPE_BOOLEAN);
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), setup.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_window), setup.width, setup.height);
    gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* views = m_views = gtk_combo_box_text_new();
    for (const std::string& view : setup.views) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(views), view.c_str());
    if (!setup.views.empty()) gtk_combo_box_set_active(GTK_COMBO_BOX(views), 0);
    gtk_widget_set_size_request(views, -1, 20);
    gtk_box_pack_start(GTK_BOX(box), views, FALSE, FALSE, 0);

    m_tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_tree), FALSE);
    gtk_tree_view_set_enable_tree_lines(GTK_TREE_VIEW(m_tree), TRUE);
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column, picture, FALSE);
    gtk_tree_view_column_add_attribute(column, picture, "pixbuf", COLUMN_PICTURE);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_add_attribute(column, text, "text", COLUMN_TEXT);
    gtk_tree_view_append_column(GTK_TREE_VIEW(m_tree), column);
    // Comes before GTK opens a row, which is the moment to swap the placeholder for real rows.
    g_signal_connect(m_tree, "test-expand-row", G_CALLBACK(on_expand), this);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scroller), m_tree);
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), box);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key), this);
    // Calls the source from inside the constructor, so the source must be ready to answer before
    // the dialog is made.
    add_rows(nullptr, -1);
  }
  ~GtkTreeDialogC() override {
    // Destroying the window takes its child widgets along, and the tree view lets go of the store.
    // The unref after it gives up the reference held since gtk_tree_store_new.
    gtk_widget_destroy(m_window);
    g_object_unref(m_store);
    for (GdkPixbuf* p : m_pictures)
      if (p) g_object_unref(p);
  }
  GtkTreeDialogC(const GtkTreeDialogC&) = delete;
  GtkTreeDialogC& operator=(const GtkTreeDialogC&) = delete;

  void run() {
    m_loop = g_main_loop_new(nullptr, FALSE);
    gtk_widget_show_all(m_window);
    // Queued rather than called, so the callback runs inside the loop, where its close() has a
    // loop to quit.
    if (m_on_shown) g_idle_add(on_idle, this);
    g_main_loop_run(m_loop);
    g_main_loop_unref(m_loop);
    m_loop = nullptr;
  }

  bool expand(const std::vector<int>& path) override {
    GtkTreePath* tree_path = make_path(path);
    if (tree_path == nullptr) return false;
    // FALSE opens this row alone and not its descendants. The call emits test-expand-row, so
    // children are loaded just as they are for a click.
    const bool expanded = gtk_tree_view_expand_row(GTK_TREE_VIEW(m_tree), tree_path, FALSE) != FALSE;
    gtk_tree_path_free(tree_path);
    return expanded;
  }
  int row_count(const std::vector<int>& path) const override {
    GtkTreeIter it;
    // A null parent makes GTK count the top-level rows.
    if (path.empty()) return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(m_store), nullptr);
    if (!find(path, &it)) return -1;
    // A row that still has its placeholder counts 1 here.
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(m_store), &it);
  }
  std::string row_text(const std::vector<int>& path) const override {
    GtkTreeIter it;
    if (path.empty() || !find(path, &it)) return std::string();
    gchar* text = nullptr;
    // GTK hands out a copy of the string, which has to be freed with g_free.
    gtk_tree_model_get(GTK_TREE_MODEL(m_store), &it, COLUMN_TEXT, &text, -1);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
  }
  std::string view_text() const override {
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(m_views));
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
  }
  void close() override {
    // Outside run() there is no loop, and the call does nothing.
    if (m_loop) g_main_loop_quit(m_loop);
  }

 private:
  // Turns positions into a GTK path that the caller must free: {2, 0} is the first child of the
  // third top row. An empty list gives null, since the top level is not a row.
  static GtkTreePath* make_path(const std::vector<int>& path) {
    if (path.empty()) return nullptr;
    GtkTreePath* tree_path = gtk_tree_path_new();
    for (int i : path) gtk_tree_path_append_index(tree_path, i);
    return tree_path;
  }
  bool find(const std::vector<int>& path, GtkTreeIter* it) const {
    GtkTreePath* tree_path = make_path(path);
    if (tree_path == nullptr) return false;
    const bool found = gtk_tree_model_get_iter(GTK_TREE_MODEL(m_store), it, tree_path) != FALSE;
    gtk_tree_path_free(tree_path);
    return found;
  }
  static gboolean on_idle(gpointer self_pointer) {
    auto* self = static_cast<GtkTreeDialogC*>(self_pointer);
    self->m_on_shown(*self);
    // Takes the idle source off the loop, so the callback runs once per run().
    return G_SOURCE_REMOVE;
  }

  static GdkPixbuf* make_pixbuf(const TreeDialogPicture& p) {
    // Also refuses a buffer that is too short, which keeps the copy below in bounds: 16 x 16 needs
    // 768 bytes. The cast makes the product size_t, so it cannot overflow int.
    if (p.width <= 0 || p.height <= 0 || p.rgb.size() < static_cast<size_t>(p.width) * p.height * 3) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, p.width, p.height);
    if (pixbuf == nullptr) return nullptr;
    // Rows in the pixbuf may be padded: 5 pixels take 15 bytes but usually sit 16 apart, so rows
    // are placed by stride, not by width * 3.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width * 3; ++x) pixels[y * stride + x] = p.rgb[static_cast<size_t>(y * p.width * 3 + x)];
    return pixbuf;
  }

  // Appends the source's rows under the parent; an expandable row gets a
  // placeholder child until it is first expanded.
  void add_rows(GtkTreeIter* parent, int parent_id) {
    for (const TreeDialogRow& row : m_source.rows(parent_id)) {
      GtkTreeIter it;
      gtk_tree_store_append(m_store, &it, parent);
      // An index of -1 or beyond the list shows no picture.
      GdkPixbuf* picture =
          row.image >= 0 && static_cast<size_t>(row.image) < m_pictures.size() ? m_pictures[row.image] : nullptr;
      gtk_tree_store_set(m_store, &it, COLUMN_PICTURE, picture, COLUMN_TEXT, row.text.c_str(), COLUMN_ID, row.id,
                         COLUMN_PLACEHOLDER, FALSE, -1);
      if (row.expandable) {
        GtkTreeIter placeholder;
        gtk_tree_store_append(m_store, &placeholder, &it);
        // GTK draws an expander only beside a row that has a child. The id -1 is never looked up,
        // because on_expand removes this child before reading an id.
        gtk_tree_store_set(m_store, &placeholder, COLUMN_TEXT, "", COLUMN_ID, -1, COLUMN_PLACEHOLDER, TRUE, -1);
      }
    }
  }

  static gboolean on_expand(GtkTreeView*, GtkTreeIter* iter, GtkTreePath*, gpointer self_pointer) {
    auto* self = static_cast<GtkTreeDialogC*>(self_pointer);
    GtkTreeModel* model = GTK_TREE_MODEL(self->m_store);
    GtkTreeIter child;
    if (!gtk_tree_model_iter_children(model, &child, iter)) return FALSE;
    gboolean placeholder = FALSE;
    gtk_tree_model_get(model, &child, COLUMN_PLACEHOLDER, &placeholder, -1);
    // A real first child means that the rows were loaded by an earlier expansion; asking the
    // source again would duplicate them.
    if (!placeholder) return FALSE;
    // Iterators of a GtkTreeStore stay valid across changes, so iter can still be used after this
    // removal and while rows are added.
    gtk_tree_store_remove(self->m_store, &child);
    int id = -1;
    gtk_tree_model_get(model, iter, COLUMN_ID, &id, -1);
    self->add_rows(iter, id);
    return FALSE;  // allow the expansion
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkTreeDialogC*>(self)->close();
    // TRUE stops GTK from destroying the window itself; the destructor does that once the loop has
    // ended.
    return TRUE;
  }
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    static_cast<GtkTreeDialogC*>(self)->close();
    return TRUE;
  }

  // Held by reference and asked again at each first expansion, so it must outlive the dialog.
  TreeDialogSourceC& m_source;
  std::function<void(TreeDialogC&)> m_on_shown;
  GtkWidget* m_views = nullptr;
  std::vector<GdkPixbuf*> m_pictures;
  GtkTreeStore* m_store = nullptr;
  GtkWidget* m_window = nullptr;
  GtkWidget* m_tree = nullptr;
  // Set only while run() is active.
  GMainLoop* m_loop = nullptr;
};

}  // namespace

int run_tree_dialog(const TreeDialogSetup& setup, TreeDialogSourceC& source) {
  if (!dialogs_available()) return -1;
  {
    // The inner block destroys the window before the pending events are handled, so what its
    // destruction queues is dealt with before returning.
    GtkTreeDialogC dialog(setup, source);
    dialog.run();
  }
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return 0;
}

}  // namespace platform
