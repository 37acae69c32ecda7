/*
 * Builds GTK windows from dialog templates and runs them in a main loop. Widget signals end in
 * GtkDialogC::command, which passes the control's id to the procedure, and the procedure acts on
 * the widgets through the id map. A modal run lasts until end_dialog quits its loop; a
 * message-loop run polls a thread queue from a timer until the quit message. GTK must be
 * initialised before a widget is created, so both run functions call dialogs_available first.
 */
#include "platform/dialogs.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

constexpr int kCancelId = 2;

std::once_flag g_init_once;
// Written only inside the call_once of dialogs_available and read after it, so other threads see
// the finished value.
bool g_available = false;

// Gives a reference that the caller must release, or null for absent or undecodable data. The
// picture is scaled only when width and height are both positive; 0, 0 keeps its own size.
GdkPixbuf* decode_picture(const unsigned char* data, size_t size, int width, int height) {
  if (!data || size == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* result = nullptr;
  if (gdk_pixbuf_loader_write(loader, data, size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    // The loader owns this pixbuf, so the unscaled path takes a reference of its own before the
    // loader is released.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf && width > 0 && height > 0)
      result = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
    else if (pixbuf)
      result = GDK_PIXBUF(g_object_ref(pixbuf));
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return result;
}

// One top-level window with its controls. It owns the window and the style provider; the
// procedure, which may be null, and the loop are borrowed and must outlive their use here.
class GtkDialogC final : public DialogC {
 public:
  GtkDialogC(const DialogTemplate& t, DialogProcedureC* procedure) : m_procedure(procedure) { build(t); }
  ~GtkDialogC() override {
    // Destroying the top-level window takes its child widgets along, so the pointers in m_controls
    // need no release of their own.
    if (m_window) gtk_widget_destroy(m_window);
    if (m_css) g_object_unref(m_css);
  }

  void show() {
    gtk_widget_show_all(m_window);
    gtk_window_present(GTK_WINDOW(m_window));
  }
  GtkWidget* window() const { return m_window; }
  int result() const { return m_result; }
  bool ended() const { return m_ended; }
  void set_loop(GMainLoop* loop) { m_loop = loop; }

  void set_window_text(const std::string& text) override { gtk_window_set_title(GTK_WINDOW(m_window), text.c_str()); }
  void set_checked(int id, bool checked) override {
    if (GtkWidget* w = find(id); w && GTK_IS_TOGGLE_BUTTON(w)) {
      // GTK emits "toggled" during set_active when the state changes. The flag keeps that from
      // reaching the procedure as if the user had clicked.
      m_quiet = true;
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked);
      m_quiet = false;
    }
  }
  bool is_checked(int id) const override {
    GtkWidget* w = find(id);
    return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
  }
  void enable_control(int id, bool enabled) override {
    if (GtkWidget* w = find(id)) gtk_widget_set_sensitive(w, enabled);
  }
  bool is_enabled(int id) const override {
    GtkWidget* w = find(id);
    return w && gtk_widget_get_sensitive(w);
  }
  void combo_insert(int id, int index, const std::string& text) override {
    if (GtkWidget* w = find(id); w && GTK_IS_COMBO_BOX_TEXT(w))
      gtk_combo_box_text_insert(GTK_COMBO_BOX_TEXT(w), index, nullptr, text.c_str());
  }
  void combo_set_selection(int id, int index) override {
    if (GtkWidget* w = find(id); w && GTK_IS_COMBO_BOX(w)) gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
  }
  int combo_selection(int id) const override {
    GtkWidget* w = find(id);
    return (w && GTK_IS_COMBO_BOX(w)) ? gtk_combo_box_get_active(GTK_COMBO_BOX(w)) : -1;
  }
  void progress_set_position(int id, int position) override {
    if (GtkWidget* w = find(id); w && GTK_IS_PROGRESS_BAR(w)) {
      // GTK wants a fraction from 0 to 1: 50 becomes 0.5, 150 is held at 1.0 and -5 at 0.
      const int clamped = position < 0 ? 0 : (position > 100 ? 100 : position);
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), clamped / 100.0);
    }
  }
  void progress_set_colour(int id, uint32_t colorref) override {
    GtkWidget* w = find(id);
    if (!w || !GTK_IS_PROGRESS_BAR(w)) return;
    char css[256];
    // Red sits in the low byte, while CSS wants it first: 0x000080FF is written as #FF8000.
    std::snprintf(css, sizeof css,
                  "progressbar progress { background-color: #%02X%02X%02X; background-image: none; "
                  "border-color: #%02X%02X%02X; min-height: 20px; }",
                  colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF, colorref & 0xFF,
                  (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
    if (!m_css) {
      m_css = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(m_css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(m_css, css, -1, nullptr);
  }
  void end_dialog(int result) override {
    m_result = result;
    // on_init may end the dialog before a loop exists; run_modal_dialog then reads this flag and
    // never shows the window.
    m_ended = true;
    if (m_loop) g_main_loop_quit(m_loop);
  }

 private:
  GtkWidget* find(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
  }

  // Single gate for all notices: they are dropped without a procedure, while set_checked is
  // changing a box, and once the dialog has ended.
  void command(int id) {
    if (m_procedure && !m_quiet && !m_ended) m_procedure->on_command(*this, id);
  }

  static void on_clicked(GtkWidget* widget, gpointer self) {
    // build stored the control's id on the widget, so one handler serves buttons and check boxes
    // alike.
    static_cast<GtkDialogC*>(self)->command(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "sf-id")));
  }
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkDialogC*>(self)->command(kCancelId);
    // TRUE keeps GTK from destroying the window. The procedure decides whether to end the dialog,
    // and the destructor removes the window.
    return TRUE;
  }
  static gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer self) {
    auto* d = static_cast<GtkDialogC*>(self);
    if (event->keyval == GDK_KEY_Escape) {
      d->command(kCancelId);
      return TRUE;
    }
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      // A focused push button handles Return itself, so it is pressed rather than the default one.
      // Toggle buttons do not count as push buttons here.
      const bool push_button = focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus);
      // Id 0 stands for no default button, and a disabled default button leaves the key to GTK.
      if (!push_button && d->m_default_id != 0 && d->is_enabled(d->m_default_id)) {
        d->command(d->m_default_id);
        return TRUE;
      }
    }
    return FALSE;
  }

  // Runs once, from the constructor. Controls are placed at fixed pixel positions, so the layout
  // follows the template rather than the widgets' preferred arrangement.
  void build(const DialogTemplate& t) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(m_window), "");
    if (GdkPixbuf* icon = decode_picture(t.icon, t.icon_size, 0, 0)) {
      gtk_window_set_icon(GTK_WINDOW(m_window), icon);
      // The window holds its own reference to the icon.
      g_object_unref(icon);
    }
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(m_window), frame);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, dialog_units_to_pixels_x(t.width), dialog_units_to_pixels_y(t.height));
    gtk_container_add(GTK_CONTAINER(frame), fixed);
    GtkWidget* first_focus = nullptr;
    for (const DialogControl& c : t.controls) {
      const int w = dialog_units_to_pixels_x(c.width);
      int h = dialog_units_to_pixels_y(c.height);
      GtkWidget* widget = nullptr;
      switch (c.kind) {
        case DialogControlKind::kCheckBox:
          widget = gtk_check_button_new_with_label(c.text.c_str());
          g_signal_connect(widget, "toggled", G_CALLBACK(on_clicked), this);
          break;
        case DialogControlKind::kDefaultButton:
          // With several default buttons in a template, the last one answers Return. Apart from
          // this id it is built like a push button.
          m_default_id = c.id;
          [[fallthrough]];
        case DialogControlKind::kPushButton:
          widget = gtk_button_new_with_label(c.text.c_str());
          g_signal_connect(widget, "clicked", G_CALLBACK(on_clicked), this);
          break;
        case DialogControlKind::kComboBox:
          widget = gtk_combo_box_text_new();
          // Replaces the template's height: 12 units are 12 * 14 / 8 = 21 pixels.
          h = dialog_units_to_pixels_y(12);  // the drop-down's closed height
          break;
        case DialogControlKind::kPicture: {
          GdkPixbuf* pixbuf = decode_picture(c.picture, c.picture_size, w, h);
          // A picture that cannot be decoded becomes an empty image, so the control's id still
          // resolves to a widget.
          widget = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
          if (pixbuf) g_object_unref(pixbuf);
          break;
        }
        case DialogControlKind::kProgressBar:
          widget = gtk_progress_bar_new();
          break;
      }
      g_object_set_data(G_OBJECT(widget), "sf-id", GINT_TO_POINTER(c.id));
      gtk_widget_set_size_request(widget, w, h);
      gtk_fixed_put(GTK_FIXED(fixed), widget, dialog_units_to_pixels_x(c.x), dialog_units_to_pixels_y(c.y));
      gtk_widget_set_sensitive(widget, !c.disabled);
      // The first enabled control that takes input gets the initial focus; pictures and progress
      // bars are passed over.
      if (!first_focus && !c.disabled && c.kind != DialogControlKind::kPicture &&
          c.kind != DialogControlKind::kProgressBar)
        first_focus = widget;
      // Ids should be unique: with a duplicate, both widgets appear, but the id reaches only the
      // later one.
      m_controls[c.id] = widget;
    }
    if (first_focus) gtk_window_set_focus(GTK_WINDOW(m_window), first_focus);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key), this);
  }

  DialogProcedureC* m_procedure = nullptr;
  GtkWidget* m_window = nullptr;
  GtkCssProvider* m_css = nullptr;
  // Set only while run_modal_dialog has a loop; otherwise null, and end_dialog just records its
  // result.
  GMainLoop* m_loop = nullptr;
  std::map<int, GtkWidget*> m_controls;
  int m_default_id = 0;
  // Remains the answer if the loop ends without end_dialog.
  int m_result = -1;
  bool m_ended = false;
  bool m_quiet = false;
};

// Handles events that are already waiting and never blocks. Run after a window is destroyed, it
// lets GTK finish the removal although no main loop is running any more.
void drain_pending_events() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// What the timer callback needs. The pointers refer to locals and arguments of
// run_dialog_message_loop, so the timer must be gone before that function returns.
struct LoopState {
  ThreadQueueC* queue;
  GMainLoop* loop;
  GtkDialogC* dialog;
  const std::function<void(DialogC*, const ThreadMessage&)>* on_message;
  uintptr_t quit_code;
};

gboolean drain_queue(gpointer data) {
  auto* s = static_cast<LoopState*>(data);
  ThreadMessage m;
  // Empties the queue on each tick, so a burst of messages does not wait one tick apiece. Messages
  // behind the quit message stay in the queue.
  while (s->queue->try_take(m)) {
    if (m.message == kThreadMessageQuit) {
      s->quit_code = m.wparam;
      g_main_loop_quit(s->loop);
      // GLib destroys the timer on this value, so the id is no longer valid once the loop has
      // ended this way.
      return G_SOURCE_REMOVE;
    }
    (*s->on_message)(s->dialog, m);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

// The template font gives 6 x 14 pixel base units: a unit is 6/4 pixels across, 14/8 down.
int dialog_units_to_pixels_x(int units) {
  // Integer division drops the fraction: 7 units give 42 / 4 = 10 pixels.
  return units * 6 / 4;
}
int dialog_units_to_pixels_y(int units) {
  // Likewise cut: 10 units give 140 / 8 = 17 pixels.
  return units * 14 / 8;
}

bool dialogs_available() {
  // Concurrent first callers wait here until the start is done. A failure is remembered too, so a
  // display that appears later is not noticed.
  std::call_once(g_init_once, [] {
    // Has to precede gtk_init_check, which would otherwise switch the process to the user's locale
    // and could change the decimal point.
    gtk_disable_setlocale();
    g_available = gtk_init_check(nullptr, nullptr) != FALSE;
    if (g_available) {
      GtkCssProvider* css = gtk_css_provider_new();
      // Controls keep the sizes their templates give them.
      gtk_css_provider_load_from_data(css,
                                      "* { font-family: Arial, sans-serif; font-size: 8pt; }"
                                      "button { min-height: 0; min-width: 0; padding: 0 4px; }"
                                      "combobox button { padding-top: 0; padding-bottom: 0; }"
                                      "checkbutton { min-height: 0; padding: 0; }"
                                      "check { min-width: 12px; min-height: 12px; margin: 0 4px 0 0; }"
                                      "progressbar trough, progressbar progress { min-height: 24px; }"
                                      "progressbar { -GtkProgressBar-min-horizontal-bar-width: 0; }"
                                      "progressbar trough, progressbar progress { min-width: 0; }",
                                      -1, nullptr);
      gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      // The screen keeps its own reference, so the style stays in force.
      g_object_unref(css);
    }
  });
  return g_available;
}

int run_modal_dialog(const DialogTemplate& dialog_template, DialogProcedureC& procedure) {
  if (!dialogs_available()) return -1;
  int result = -1;
  {
    GtkDialogC dialog(dialog_template, &procedure);
    // Runs before the window is shown, so the user never sees the controls without their initial
    // texts and states.
    procedure.on_init(dialog);
    if (!dialog.ended()) {
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      dialog.set_loop(loop);
      dialog.show();
      g_main_loop_run(loop);
      // Detached before the loop is released, so the dialog never holds a dangling loop pointer.
      dialog.set_loop(nullptr);
      g_main_loop_unref(loop);
    }
    result = dialog.result();
  }
  // The dialog was destroyed at the end of the block above; its remaining events are handled here
  // before the caller continues.
  drain_pending_events();
  return result;
}

uintptr_t run_dialog_message_loop(const DialogTemplate& dialog_template, ThreadQueueC& queue,
                                  const std::function<void(DialogC* dialog)>& on_created,
                                  const std::function<void()>& on_shown,
                                  const std::function<void(DialogC* dialog, const ThreadMessage&)>& on_message) {
  if (!dialogs_available()) {
    // The callbacks keep their order without a display, so code that waits for on_created or
    // on_shown works the same way.
    on_created(nullptr);
    on_shown();
    for (;;) {
      const ThreadMessage m = queue.take();
      if (m.message == kThreadMessageQuit) return m.wparam;
      on_message(nullptr, m);
    }
  }
  // This thread owns the toolkit until the loop ends.
  GMainContext* context = g_main_context_default();
  g_main_context_acquire(context);
  // With no procedure, button presses, Escape and closing the window have no effect; on_message
  // drives the dialog.
  auto dialog = std::make_unique<GtkDialogC>(dialog_template, nullptr);
  on_created(dialog.get());
  dialog->show();
  // Waits until the display server has handled the requests sent so far; the events they caused
  // are then processed before on_shown runs.
  gdk_display_sync(gdk_display_get_default());
  drain_pending_events();
  on_shown();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  LoopState state{&queue, loop, dialog.get(), &on_message, 0};
  // Polling every 10 ms lets the window handle its own events between messages; a message can wait
  // about that long.
  const guint source = g_timeout_add(10, drain_queue, &state);
  g_main_loop_run(loop);
  // After a quit message the timer has already removed itself, so it is looked up rather than
  // removed by id. A timer still alive would keep a pointer to state, which ends with this
  // function.
  if (GSource* s = g_main_context_find_source_by_id(context, source)) g_source_destroy(s);
  g_main_loop_unref(loop);
  // The window goes while this thread still holds the main context, and before the caller gets the
  // quit code.
  dialog.reset();
  drain_pending_events();
  g_main_context_release(context);
  return state.quit_code;
}

}  // namespace platform
