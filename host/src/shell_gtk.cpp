// The shell on Linux: GTK 3 and WebKitGTK.
#include <epoxy/gl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "bridge.h"
#include "origin.h"
#include "shell.h"
#include "window_state.h"

namespace vorna {
namespace {

// Puts the game on a GTK desktop: it claims the game's name on the session bus, builds a WebKit
// view inside one window and runs the main loop until something calls gtk_main_quit. The
// constructor first finds out whether another run is already there, then makes the view, then the
// window that holds it; run loads the page. From then on page requests, page messages and window
// events come in as callbacks that get Impl through their user data. Callbacks that must outlive a
// call are moved to the heap and freed once they are done with.
template <class T>
struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
// Owns one reference and drops it at the end of the scope. An object also handed to a view, window
// or style context lives on through the reference that holder took.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Copies a string allocated by GLib and frees the original, so the caller must own it; null gives
// an empty string. A string the library keeps, such as the view's URI, must not be passed.
std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Decodes a whole PNG held in memory; a failed write or close gives nullptr. The caller owns the
// result and has to drop its reference.
GdkPixbuf* pixbuf_from_png(const std::string& png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader || !gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr))
    return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader owns the pixbuf and is itself released on return, so the caller gets a reference of
  // its own.
  return pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

// Heap-held callbacks handed through GLib's void* user data.
template <class Fn>
gpointer hold(Fn fn) {
  // The callback stays on the heap until release takes it back or a GLib destroy function deletes
  // it; each held pointer needs exactly one of the two.
  return new Fn(std::move(fn));
}
// Takes a held callback back and deletes it when the owner goes out of scope. Fn must be the very
// type given to hold, because the void pointer carries none.
template <class Fn>
std::unique_ptr<Fn> release(gpointer data) {
  return std::unique_ptr<Fn>(static_cast<Fn*>(data));
}

}  // namespace

struct Shell::Impl {
  ShellSetup setup;
  PageCallHandler on_call;
  GApplication* application = nullptr;
  bool elsewhere = false;  // another run of the game is the one on the desktop
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Kept so that the handler can be disconnected before the host destroys the window itself.
  gulong destroy_handler = 0;
  WindowState state;  // as it was last seen, outside maximised and fullscreen
  bool fullscreen = false;
  int exit_code = 0;
  // Set by on_crash before it leaves the loop; run throws it as a ShellError after the window is
  // closed.
  std::optional<std::string> failure;

  void join_desktop();
  void make_window();
  void make_view();
  void close_window();

  static void serve_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer);
  static void on_crash(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
};

// Answers a request for the app's own scheme from the packed content. An answer with another
// status than 200 is logged and still sent in full, so the page's request always finishes.
void Shell::Impl::serve_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  // the stream owns the answer, so the body is handed over without a copy
  const gchar* url = webkit_uri_scheme_request_get_uri(request);
  auto* answer = new ContentResponse(serve(impl->setup.content, url));
  if (answer->status != 200) g_printerr("not served (%d): %s\n", answer->status, url);
  // From here the bytes own answer: the free function deletes the whole ContentResponse, not just
  // its body, when the last reference goes.
  GBytes* bytes = g_bytes_new_with_free_func(answer->body.data(), answer->body.size(),
                                             [](gpointer p) { delete static_cast<ContentResponse*>(p); }, answer);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, which keeps answer valid for the lines below;
  // it must not be read once the stream is gone.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer->body.size())));
  webkit_uri_scheme_response_set_status(response.get(), answer->status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
  // fetch() and streaming wasm compilation only see the type as a header
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The response takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Turns one post from the page into a call of on_call with the text, the view's URL and a reply
// that may be used later. A value that is not a string is passed on as an empty message.
gboolean Shell::Impl::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  // Only the head of the page's text is converted: a message longer than any call stays too long
  // when cut one past the bound, and a huge one costs no copy here.
  std::string message;
  if (jsc_value_is_string(value)) {
    // slice counts UTF-16 units, and each of them becomes at least one byte of UTF-8, so the cut
    // keeps a long text over the bound. If the bound were 10, a text of 5000 ASCII letters would
    // be cut by slice(0, 11) and arrive as 11 bytes.
    GObjectPtr<JSCValue> head(jsc_value_object_invoke_method(value, "slice", G_TYPE_INT, 0, G_TYPE_INT,
                                                             static_cast<int>(kMaxMessageBytes) + 1, G_TYPE_NONE));
    message = take_string(jsc_value_to_string(head.get()));
  }
  // The answer may come after this handler has returned, so the callbacks hold their own
  // references to the reply and the context. std::function needs copyable captures, hence the
  // shared pointers.
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), webkit_script_message_reply_unref);
  std::shared_ptr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), g_object_unref);
  PageReply page_reply{
      [held, context](const std::string& json) {
        GObjectPtr<JSCValue> result(jsc_value_new_string(context.get(), json.c_str()));
        webkit_script_message_reply_return_value(held.get(), result.get());
      },
      [held](const std::string& error) { webkit_script_message_reply_return_error_message(held.get(), error.c_str()); },
  };
  const gchar* uri = webkit_web_view_get_uri(impl->view);
  impl->on_call(message, uri ? uri : "", std::move(page_reply));
  // TRUE tells WebKit that the reply is taken care of, also when it is sent later.
  return TRUE;
}

// Keeps the view on our own origin, which is what makes the bridge ours alone; no pop-ups.
gboolean Shell::Impl::on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // about:blank and srcdoc frames carry the origin of the page that made them
    if (on_own_origin(uri) || uri == "about:blank" || uri == "about:srcdoc") return FALSE;
  }
  // Reached by navigations off our origin and by requests for a new window, which are refused
  // whatever their address.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Only notes the reason and leaves the loop, since an exception must not pass through GLib's C
// frames; run throws it later.
void Shell::Impl::on_crash(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->failure = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page ran out of memory"
                                                                      : "the page's web process ended unexpectedly";
  gtk_main_quit();
}

// Builds the view from the inside out: storage folders, the context with our scheme, the script
// and message handler, then the widget. Context and content manager can only be given to a view
// when it is made. The widget has no window yet; make_window adds it.
void Shell::Impl::make_view() {
  std::string data_dir = take_string(g_build_filename(g_get_user_data_dir(), setup.identifier.c_str(), nullptr));
  std::string cache_dir = take_string(g_build_filename(g_get_user_cache_dir(), setup.identifier.c_str(), nullptr));
  GObjectPtr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(),
      nullptr)));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_register_uri_scheme(context.get(), std::string(kScheme).c_str(), serve_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kScheme).c_str());

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  std::string own_pages = std::string(kOrigin) + "/*";
  const gchar* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(setup.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);
  // Connected before the handler is registered, so that no message can arrive with nobody
  // listening.
  g_signal_connect(content.get(), "script-message-with-reply-received::vorna", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "vorna", nullptr);

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                      content.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);  // the page's log, in the terminal
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  GdkRGBA background;
  gdk_rgba_parse(&background, setup.window.background.c_str());
  webkit_web_view_set_background_color(view, &background);
  // The child's size request is what keeps the window from being made smaller than the minimum.
  gtk_widget_set_size_request(GTK_WIDGET(view), setup.window.min_width, setup.window.min_height);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_crash), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                                        gpointer) -> gboolean { return TRUE; }),
                   nullptr);
}

// One game per desktop: the first run owns the identifier's name on the session bus and later
// runs hand it their activation. Without a session bus every run is on its own.
void Shell::Impl::join_desktop() {
  // Single and TakeOver both agree to be replaced by a later run; TakeOver also asks to replace
  // the present owner, so its flags are ALLOW_REPLACEMENT and REPLACE together.
  auto flags = setup.instance == Instance::Independent ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_ALLOW_REPLACEMENT;
  if (setup.instance == Instance::TakeOver) flags = GApplicationFlags(flags | G_APPLICATION_REPLACE);
  application = g_application_new(setup.identifier.c_str(), flags);
  // The name's owner is asked what it offers before it is handed our activation; one that never
  // answers would hold start-up for the bus's 25 s, so the question is given up sooner.
  constexpr std::chrono::seconds kOwnerAnswerWait{5};
  GObjectPtr<GCancellable> give_up(g_cancellable_new());
  // g_application_register blocks this thread, so a second one watches the time. It borrows the
  // cancellable, which is declared before it and therefore outlives it on every way out.
  std::jthread deadline([cancellable = give_up.get(), wait = kOwnerAnswerWait](std::stop_token asked_to_stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The predicate is never true, so the wait ends by a stop request or by the timeout, and the
    // check after it tells the two apart.
    woken.wait_for(lock, asked_to_stop, wait, [] { return false; });
    if (!asked_to_stop.stop_requested()) g_cancellable_cancel(cancellable);
  });
  GError* error = nullptr;
  bool registered = g_application_register(application, give_up.get(), &error);
  // Wakes the waiting thread at once. Without it an answer after 0.1 s would still cost the
  // remaining 4.9 s in join.
  deadline.request_stop();
  deadline.join();
  // A failed registration does not stop the game: it runs without the single-window handling, and
  // notify then does nothing because the application is not registered.
  if (!registered) {
    bool silent = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_printerr("running on its own: %s\n",
               silent ? "the program holding the game's name on the session bus does not answer" : error->message);
    g_error_free(error);
    return;
  }
  if (g_application_get_is_remote(application)) {
    elsewhere = true;
    g_application_activate(application);
    // This process ends soon after, so the activation is pushed out of the connection's queue
    // before that can happen.
    if (GDBusConnection* bus = g_application_get_dbus_connection(application)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return;
  }
  g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     if (GtkWidget* window = static_cast<Impl*>(self)->window) gtk_window_present(GTK_WINDOW(window));
                   }),
                   this);
  // A run that takes the name over (a relaunch, also one typed by hand) is the game from then on:
  // this one closes as if its window had, so one game at a time uses the page's storage.
  g_signal_connect(application, "name-lost", G_CALLBACK(+[](GApplication*, gpointer self) -> gboolean {
                     if (static_cast<Impl*>(self)->window) gtk_main_quit();
                     // TRUE keeps GApplication's own handler from running, which would quit the
                     // application. When the window is already gone nothing is quit above either,
                     // so the wait in close_window is not cut short.
                     return TRUE;
                   }),
                   this);
}

namespace {

// One rectangle per monitor without its panels, in coordinates shared by the whole desktop: a
// monitor to the right of one 1920 wide starts at x = 1920.
std::vector<Rect> work_areas() {
  std::vector<Rect> areas;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back({area.x, area.y, area.width, area.height});
  }
  return areas;
}

}  // namespace

// Gets size and place from place_window, which is given the saved state if there is one, and
// connects the handlers that keep state current. The view must exist already, since it is put into
// the window here.
void Shell::Impl::make_window() {
  const WindowSpec& spec = setup.window;
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  std::optional<WindowState> saved;
  if (!setup.window_state.empty()) saved = load_window_state(setup.window_state);
  state = place_window(saved, work_areas(), {spec.width, spec.height}, {spec.min_width, spec.min_height});
  gtk_window_set_default_size(GTK_WINDOW(window), state.size.width, state.size.height);
  if (state.position) gtk_window_move(GTK_WINDOW(window), state.position->x, state.position->y);
  else gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (state.maximized) gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "configure-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) -> gboolean {
                     auto* impl = static_cast<Impl*>(self);
                     // state holds the size to go back to, so reports are ignored while it says
                     // maximised or fullscreen: after 1280x720, a report of 1920x1050 from the
                     // maximised window leaves 1280x720 in place.
                     if (impl->state.maximized || impl->fullscreen) return FALSE;
                     Size& size = impl->state.size;
                     gtk_window_get_size(GTK_WINDOW(widget), &size.width, &size.height);
                     Point at;
                     gtk_window_get_position(GTK_WINDOW(widget), &at.x, &at.y);
                     impl->state.position = at;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                     auto* impl = static_cast<Impl*>(self);
                     impl->state.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
                     impl->fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
                     return FALSE;
                   }),
                   this);
  // before the page sees the key, so F11 works wherever the focus is
  g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer self) -> gboolean {
                     if (event->keyval != GDK_KEY_F11) return FALSE;
                     // This only asks the window manager; the flag changes when window-state-event
                     // reports the result.
                     if (static_cast<Impl*>(self)->fullscreen) gtk_window_unfullscreen(GTK_WINDOW(widget));
                     else gtk_window_fullscreen(GTK_WINDOW(widget));
                     return TRUE;
                   }),
                   this);
  // Icons that cannot be unpacked or decoded are left out. The window takes its own references, so
  // the list and its pixbufs are released right after.
  GList* icons = nullptr;
  for (const PackedFile& file : spec.icons)
    if (auto png = unpack(file))
      if (GdkPixbuf* icon = pixbuf_from_png(*png)) icons = g_list_append(icons, icon);
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  g_list_free_full(icons, g_object_unref);

  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  std::string rule = "window { background-color: " + spec.background + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // When the player closes the window, the cleared pointer keeps close_window and the destructor
  // from destroying it a second time.
  destroy_handler = g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                       static_cast<Impl*>(self)->window = nullptr;  // GTK frees it
                                       gtk_main_quit();
                                     }),
                                     this);
}

// WebKit commits the page's storage on a timer of its own (about half a second) and has no call
// to flush it; ending the process sooner loses the last writes (a new best score, the settings).
// So the window goes at once and the process lingers a moment for that commit.
void Shell::Impl::close_window() {
  constexpr guint kStorageCommitMs = 800;
  if (window && !setup.window_state.empty())
    if (auto error = save_window_state(setup.window_state, state)) g_printerr("the window's place was not kept: %s\n", error->c_str());
  if (window) {
    // Otherwise destroying the window would run the destroy handler and call gtk_main_quit after
    // run's loop has already ended.
    g_signal_handler_disconnect(window, destroy_handler);
    gtk_widget_destroy(window);
    window = nullptr;
  }
  // The loop in run is over, and WebKit's timer fires only while a loop runs, so a second, short
  // one is started and ended by this timeout.
  g_timeout_add(kStorageCommitMs, +[](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_main();
}

Shell::Shell(const ShellSetup& setup, PageCallHandler on_call) : impl_(std::make_unique<Impl>()) {
  impl_->setup = setup;
  impl_->on_call = std::move(on_call);
  // the name the desktop matches with our desktop entry (X11 class, Wayland app id)
  g_set_prgname(setup.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) throw ShellError("cannot open the display");
  // Comes before the view, so that a second launch ends without opening the storage the first one
  // is using.
  impl_->join_desktop();
  if (impl_->elsewhere) return;
  impl_->make_view();
  impl_->make_window();
}

// The window is still there only when run did not get to close it, for instance because it was
// never called.
Shell::~Shell() {
  if (impl_->window) {
    g_signal_handler_disconnect(impl_->window, impl_->destroy_handler);
    gtk_widget_destroy(impl_->window);
  }
  if (impl_->application) g_object_unref(impl_->application);
}

int Shell::run() {
  if (impl_->elsewhere) {
    std::printf("%s is already running; its window comes to the front\n", impl_->setup.window.title.c_str());
    return 0;
  }
  gtk_widget_show_all(impl_->window);
  gtk_window_present(GTK_WINDOW(impl_->window));
  webkit_web_view_load_uri(impl_->view, std::string(kStartUrl).c_str());
  // Asked to stop (logout, kill): leave the loop so the web view shuts down and saves the page's storage.
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(sig, +[](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  // Left through the window's destroy handler, quit, a crash, a lost name or one of the signals
  // above. GLib calls the signal callbacks from this loop, not in signal context, so they may use
  // GTK.
  gtk_main();
  impl_->close_window();
  if (impl_->failure) throw ShellError(*impl_->failure);
  return impl_->exit_code;
}

// The code is kept for run to return; closing the window by hand leaves it at 0.
void Shell::quit(int exit_code) {
  impl_->exit_code = exit_code;
  gtk_main_quit();
}

// Returns at once; done is called from the main loop when the player has answered. The response
// handler owns both the callback and the dialog and frees them.
void Shell::choose_replay_file(FileDialog kind, const std::string& suggested,
                               std::function<void(std::optional<std::filesystem::path>)> done) {
  using Done = std::function<void(std::optional<std::filesystem::path>)>;
  bool save = kind == FileDialog::Save;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(save ? "Save the replay" : "Open a replay", GTK_WINDOW(impl_->window),
                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  GtkFileFilter* replays = gtk_file_filter_new();
  gtk_file_filter_set_name(replays, "Replays (*.vzr)");
  gtk_file_filter_add_pattern(replays, "*.vzr");
  gtk_file_chooser_add_filter(chooser, replays);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, suggested.c_str());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* shown, gint response, gpointer data) {
                     auto done = release<Done>(data);
                     std::optional<std::filesystem::path> chosen;
                     if (response == GTK_RESPONSE_ACCEPT)
                       if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown))) chosen = take_string(file);
                     // The dialog is released before done runs; any response other than ACCEPT has
                     // left chosen empty.
                     g_object_unref(shown);
                     (*done)(chosen);
                   }),
                   hold(Done(std::move(done))));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void Shell::notify(const std::string& title, const std::string& body) {
  if (!impl_->application || !g_application_get_is_registered(impl_->application)) return;
  GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  // The fixed id makes a new notification replace the one before it.
  g_application_send_notification(impl_->application, "update", notification.get());
}

// WebKit runs body as the body of an async function, so a value must be returned explicitly:
// "return 1 + 1" gives "2". A thrown error makes the finish call return null, which becomes
// nothing.
void Shell::evaluate(const std::string& body, std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  webkit_web_view_call_async_javascript_function(
      impl_->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto done = release<Done>(data);
        GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        (*done)(value ? std::optional(take_string(jsc_value_to_string(value.get()))) : std::nullopt);
      },
      hold(Done(std::move(done))));
}

// done gets an empty string on success. The path travels with it in a pair, because the picture
// arrives after this call has returned.
void Shell::snapshot(const std::string& png_path, std::function<void(std::string error)> done) {
  using Done = std::pair<std::string, std::function<void(std::string)>>;
  webkit_web_view_get_snapshot(
      impl_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto done = release<Done>(data);
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!surface) {
          std::string message = error->message;
          g_error_free(error);
          return done->second("snapshot failed: " + message);
        }
        cairo_status_t status = cairo_surface_write_to_png(surface, done->first.c_str());
        cairo_surface_destroy(surface);
        done->second(status == CAIRO_STATUS_SUCCESS ? "" : std::string("cannot write PNG: ") + cairo_status_to_string(status));
      },
      hold(Done(png_path, std::move(done))));
}

std::string desktop_gpu() {
  if (!gtk_init_check(nullptr, nullptr)) return "";
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // realised, never shown
  // A GL context is made for a GdkWindow, and the widget has one only after it is realised.
  gtk_widget_realize(probe);
  std::string name;
  if (GdkGLContext* context = gdk_window_create_gl_context(gtk_widget_get_window(probe), nullptr)) {
    if (gdk_gl_context_realize(context, nullptr)) {
      gdk_gl_context_make_current(context);
      // Copied while the context is current, since the string belongs to GL.
      if (const GLubyte* renderer = glGetString(GL_RENDERER)) name = reinterpret_cast<const char*>(renderer);
      gdk_gl_context_clear_current();
    }
    g_object_unref(context);
  }
  gtk_widget_destroy(probe);
  return name;
}

void run_on_window_thread(std::function<void()> fn) {
  using Fn = std::function<void()>;
  // GLib allows adding a source from any thread. The default priority, higher than that of idle
  // work, keeps fn from waiting behind redraws, and the destroy function deletes it also if the
  // source goes without having run.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Fn*>(data))();
        return G_SOURCE_REMOVE;
      },
      hold(Fn(std::move(fn))), [](gpointer data) { delete static_cast<Fn*>(data); });
}

// The first call comes after one full interval, not at once. Returning false removes the source,
// and its destroy function then deletes fn.
void every(int interval_ms, std::function<bool()> fn) {
  using Fn = std::function<bool()>;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, interval_ms,
      [](gpointer data) -> gboolean { return (*static_cast<Fn*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
      hold(Fn(std::move(fn))), [](gpointer data) { delete static_cast<Fn*>(data); });
}

}  // namespace vorna
