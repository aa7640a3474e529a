// The shell on Windows: a Win32 window and WebView2.
#include <windows.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "origin.h"
#include "process.h"
#include "shell.h"
#include "utf16.h"
#include "webview2_com.h"
#include "window_state.h"

namespace vorna {

using com::callback;
using com::ComPtr;

namespace {

// Runs the game's window on Windows: a Win32 window with a WebView2 control fitted to its client
// area. The constructor looks for another run, starts the WebView2 runtime, makes the window and
// then the view for it; run shows the window, opens the start page and pumps messages until a quit
// message comes. Page requests are answered from the packed content, and page messages go to the
// host's handler, whose answers are posted back under the message's id. Work from other threads
// enters through a locked queue that a posted message drains on the window's thread.
constexpr UINT kRunQueued = WM_APP;     // run_on_window_thread's queue has work
constexpr UINT kComeForward = WM_APP + 1;  // a second launch asks the running game's window forward
constexpr char kRuntimeMissing[] = "Could not find the webview runtime, make sure it is installed";

// Null before make_window and after close_window; both change it under queue_lock, because
// run_on_window_thread reads it from other threads.
HWND the_window = nullptr;
std::mutex queue_lock;
std::deque<std::function<void()>> queued;
// Keyed by the id given to SetTimer, which comes back in WM_TIMER. Not locked, so it may be
// touched on the window's thread only.
std::map<UINT_PTR, std::function<bool()>> timers;

// Copies a string the COM side allocated and frees the original, so the caller must own it. Null
// gives an empty string.
std::wstring take_string(LPWSTR text) {
  std::wstring out = text ? text : L"";
  CoTaskMemFree(text);
  return out;
}

// Puts the system's text before the code, so a result without a text can still be looked up:
// access denied ends in "(0x80070005)".
std::string hresult_text(HRESULT result) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(result));
  return system_message(static_cast<DWORD>(result)) + " (" + hex + ")";
}

// The loader answers "file not found" when no WebView2 runtime is installed.
std::string start_failure(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? kRuntimeMissing : "the web view could not start: " + hresult_text(result);
}

// Skips the "#" and reads the rest as one number: "#102030" gives 0x102030, split into red 0x10,
// green 0x20 and blue 0x30. RGB then packs them with red in the lowest byte, as COLORREF wants it.
COLORREF color_of(const std::string& hex) {
  unsigned long rgb = std::strtoul(hex.c_str() + 1, nullptr, 16);
  return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// Finds the picture by the end of its name: size 16 looks for "-16.png", which "icon-16.png"
// contains and "icon-116.png" does not. A picture that cannot be unpacked is passed over, and
// nullptr means that none was found.
HICON icon_of(const PackedTable& icons, int size) {
  for (const PackedFile& file : icons)
    if (file.path.find("-" + std::to_string(size) + ".png") != std::string::npos)
      if (auto png = unpack(file))
        return CreateIconFromResourceEx(reinterpret_cast<PBYTE>(png->data()), static_cast<DWORD>(png->size()), TRUE,
                                        0x00030000, size, size, LR_DEFAULTCOLOR);
  return nullptr;
}

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

}  // namespace

struct Shell::Impl {
  ShellSetup setup;
  PageCallHandler on_call;
  HANDLE single = nullptr;  // the named mutex held while this game is the one on the desktop
  bool elsewhere = false;
  HWND window = nullptr;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  WindowState state;  // as it was last seen, outside maximised and fullscreen
  // Having a value is itself the fullscreen flag; the value is the placement to return to.
  std::optional<WINDOWPLACEMENT> windowed;  // set while fullscreen
  int exit_code = 0;
  std::optional<std::string> failure;

  void join_desktop();
  void start_runtime();
  void make_window();
  void make_view();
  void close_window();
  void wire_view();
  void set_fullscreen(bool on);
  void fit_view();
  void fail(std::string why);
  void serve_request(ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
};

// Keeps the first reason, since later failures tend to follow from it. The quit message ends
// whichever loop is running, the one in wait_for during start-up or the one in run, and the code
// after that loop throws.
void Shell::Impl::fail(std::string why) {
  if (!failure) failure = std::move(why);
  PostQuitMessage(1);
}

// Answers a request for our origin from the packed content, before the event handler returns. If
// the request or its address cannot be read, no response is set.
void Shell::Impl::serve_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&uri))) return;
  std::string url = narrow(take_string(uri));
  ContentResponse answer = serve(setup.content, url);
  if (answer.status != 200) std::fprintf(stderr, "not served (%d): %s\n", answer.status, url.c_str());
  ComPtr<IStream> body;
  // SHCreateMemStream copies the bytes, so answer may go at the end of this call. It returns a
  // reference that is already ours, hence Attach, which adds none.
  body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
  // fetch() and streaming wasm compilation read the type from the headers
  std::wstring headers = widen("Content-Type: " + answer.content_type + "\r\nX-Content-Type-Options: nosniff");
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment->CreateWebResourceResponse(body.Get(), answer.status, answer.status == 200 ? L"OK" : L"Not Found",
                                                       headers.c_str(), &response)))
    args->put_Response(response.Get());
}

// The page posts "id message"; the answer goes back as {id, ok} or {id, error}.
void Shell::Impl::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr, text = nullptr;
  args->get_Source(&source);
  std::string page_url = narrow(take_string(source));
  if (FAILED(args->TryGetWebMessageAsString(&text)) || !text) return;
  // Frees the text on each way out below; posted is only a view into it and must not outlive it.
  std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> held(text, CoTaskMemFree);
  // Only the id and the head of the message are read, neither copied nor converted beyond them: a
  // message cut one past the bound is still longer than any call, and a huge one costs nothing here.
  constexpr std::size_t kMaxIdDigits = 9;
  // Looks no further than the longest id, the space and one unit past the bound, so the cost does
  // not grow with the length of the post.
  std::wstring_view posted(text, wcsnlen(text, kMaxIdDigits + 1 + kMaxMessageBytes + 1));
  std::size_t space = posted.find(L' ');
  // Posts without a proper id are dropped, as there is nothing to answer them by. "12 save" has
  // its space at 2 and passes; " save" (space at 0) and "1a save" (a letter at 1, before the space
  // at 2) do not. Nine digits at most also keep stoll from overflowing.
  if (space == std::wstring_view::npos || space == 0 || space > kMaxIdDigits ||
      posted.find_first_not_of(L"0123456789") < space)
    return;
  long long id = std::stoll(std::wstring(posted.substr(0, space)));
  // Cut again after the id, because a short id leaves more of the posted window for the message
  // than the bound plus one.
  std::string message = narrow(posted.substr(space + 1, kMaxMessageBytes + 1));
  ComPtr<ICoreWebView2> to = view;
  // Holds its own reference to the view and a copy of the id, as the answer may be given after
  // this handler has returned.
  auto answer = [to, id](nlohmann::json reply) {
    reply["id"] = id;
    // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw and
    // the page would get no answer.
    to->PostWebMessageAsJson(widen(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).c_str());
  };
  on_call(message, page_url,
          {[answer](const std::string& json) { answer({{"ok", json}}); },
           [answer](const std::string& error) { answer({{"error", error}}); }});
}

// Connects the view's events to Impl. The handlers capture this and are never removed, so Impl has
// to live until close_window has closed the controller.
void Shell::Impl::wire_view() {
  ComPtr<ICoreWebView2Settings> settings;
  view->get_Settings(&settings);
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  std::wstring own_pages = widen(std::string(kOrigin) + "/*");
  // WebResourceRequested is raised only for addresses that match a filter, so without this line
  // nothing of the page would be served.
  view->AddWebResourceRequestedFilter(own_pages.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EventRegistrationToken token;
  view->add_WebResourceRequested(callback<ICoreWebView2WebResourceRequestedEventHandler>(
                                     [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                                       serve_request(args);
                                       return S_OK;
                                     }).Get(),
                                 &token);
  view->add_WebMessageReceived(callback<ICoreWebView2WebMessageReceivedEventHandler>(
                                   [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                     on_message(args);
                                     return S_OK;
                                   }).Get(),
                               &token);
  // Keeps the view on our own origin, which is what makes the bridge ours alone; no pop-ups.
  auto keep_home = [](auto* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    std::string url = narrow(take_string(uri));
    // about:blank and srcdoc frames carry the origin of the page that made them
    if (!on_own_origin(url) && url != "about:blank" && url != "about:srcdoc") args->put_Cancel(TRUE);
    return S_OK;
  };
  view->add_NavigationStarting(callback<ICoreWebView2NavigationStartingEventHandler>(
                                   [keep_home](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return keep_home(args); })
                                   .Get(),
                               &token);
  view->add_FrameNavigationStarting(callback<ICoreWebView2NavigationStartingEventHandler>(
                                        [keep_home](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return keep_home(args); })
                                        .Get(),
                                    &token);
  // Marking the request as handled without supplying a window means that none opens.
  view->add_NewWindowRequested(callback<ICoreWebView2NewWindowRequestedEventHandler>(
                                   [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); })
                                   .Get(),
                               &token);
  view->add_ProcessFailed(callback<ICoreWebView2ProcessFailedEventHandler>(
                              [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                COREWEBVIEW2_PROCESS_FAILED_KIND kind;
                                args->get_ProcessFailedKind(&kind);
                                // Only the loss of the browser process or of the page's renderer
                                // ends the game; failures of the other kinds are left to WebView2.
                                if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED ||
                                    kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
                                  fail("the page's web process ended unexpectedly");
                                return S_OK;
                              }).Get(),
                          &token);
  // before the page sees the key, so F11 works wherever the focus is
  controller->add_AcceleratorKeyPressed(callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(
                                            [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                                              COREWEBVIEW2_KEY_EVENT_KIND kind;
                                              UINT key;
                                              args->get_KeyEventKind(&kind);
                                              args->get_VirtualKey(&key);
                                              if (key != VK_F11) return S_OK;
                                              // Toggles on the press only. The release is marked
                                              // as handled below too, but toggling on it would
                                              // undo the press at once.
                                              if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) set_fullscreen(!windowed);
                                              return args->put_Handled(TRUE);
                                            }).Get(),
                                        &token);
  // the page's own full screen only fills the view: the window follows it
  view->add_ContainsFullScreenElementChanged(callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
                                                 [this](ICoreWebView2*, IUnknown*) {
                                                   BOOL page_full = FALSE;
                                                   view->get_ContainsFullScreenElement(&page_full);
                                                   set_fullscreen(page_full);
                                                   return S_OK;
                                                 }).Get(),
                                             &token);
  view->AddScriptToExecuteOnDocumentCreated(widen(setup.bridge_script).c_str(), nullptr);
}

namespace {

// WebView2 makes its environment and its view asynchronously; start-up waits for each.
void wait_for(const bool& done) {
  MSG message;
  while (!done && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

// First of all, so that a missing runtime fails before any window shows.
void Shell::Impl::start_runtime() {
  HMODULE loader = LoadLibraryW(L"WebView2Loader.dll");
  // The loader is looked up at run time, so a DLL that is not there becomes a ShellError with a
  // readable text and does not keep the program from starting.
  auto create = loader ? reinterpret_cast<CreateEnvironment>(
                           reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")))
                       : nullptr;
  if (!create) throw ShellError(std::string(kRuntimeMissing) + " (WebView2Loader.dll is missing beside the program)");
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme;
  scheme.Attach(new com::SchemeRegistration(widen(kScheme), widen(kOrigin)));
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  options.Attach(new com::EnvironmentOptions(scheme));
  std::wstring data = (user_settings_folder() / setup.identifier).wstring();
  bool done = false;
  HRESULT started = create(
      nullptr, data.c_str(), options.Get(),
      callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([this, &done](HRESULT result, ICoreWebView2Environment* made) {
        done = true;
        // A failure leaves environment null, and the check after wait_for throws with the reason
        // noted here.
        if (FAILED(result)) fail(start_failure(result));
        environment = made;
        return S_OK;
      }).Get());
  if (FAILED(started)) throw ShellError(start_failure(started));
  wait_for(done);
  if (!environment) throw ShellError(failure.value_or(kRuntimeMissing));
}

// Makes the controller for the window, which therefore has to exist already, then takes the view
// from it and wires the view before anything is loaded.
void Shell::Impl::make_view() {
  bool done = false;
  environment->CreateCoreWebView2Controller(
      window, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([this, &done](HRESULT result, ICoreWebView2Controller* made) {
        done = true;
        if (FAILED(result)) fail("the web view could not be made: " + hresult_text(result));
        controller = made;
        return S_OK;
      }).Get());
  wait_for(done);
  if (!controller || FAILED(controller->get_CoreWebView2(&view))) throw ShellError(failure.value_or("the web view could not be made"));
  ComPtr<ICoreWebView2Controller2> coloured;
  // The background colour belongs to a later interface that an older runtime may not have; then
  // the view simply keeps its default.
  if (SUCCEEDED(controller.As(&coloured))) {
    COLORREF c = color_of(setup.window.background);
    coloured->put_DefaultBackgroundColor({255, GetRValue(c), GetGValue(c), GetBValue(c)});
  }
  wire_view();
  fit_view();
}

// One game per desktop: the first run holds a named mutex; a later run asks its window forward.
void Shell::Impl::join_desktop() {
  if (setup.instance == Instance::Independent) return;
  single = CreateMutexW(nullptr, TRUE, widen("Local\\" + setup.identifier).c_str());
  // CreateMutexW succeeds also when the name is taken, and only the last error tells the two cases
  // apart, so it is read before any other system call.
  if (!single || GetLastError() != ERROR_ALREADY_EXISTS) return;
  if (setup.instance == Instance::TakeOver) {
    // Ends when the old game lets go of the mutex or its thread ends, and after ten seconds at the
    // latest; start-up goes on in either case.
    WaitForSingleObject(single, 10000);  // the game that started this one is ending
    return;
  }
  elsewhere = true;
  // Finds the running game by its window class, which make_window registers under the same
  // identifier.
  if (HWND running = FindWindowW(widen(setup.identifier).c_str(), nullptr)) {
    DWORD process;
    GetWindowThreadProcessId(running, &process);
    // This process was just launched and may take the foreground; it passes that right on, because
    // Windows would otherwise refuse the other process's SetForegroundWindow.
    AllowSetForegroundWindow(process);
    PostMessageW(running, kComeForward, 0, 0);
  }
}

namespace {

// The callback cannot capture, so the list goes through LPARAM; the enumeration is over when the
// call returns. A work area from x = 1920 to 3840 is stored as x 1920, width 1920.
std::vector<Rect> work_areas() {
  std::vector<Rect> areas;
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const RECT& r = info.rcWork;
    reinterpret_cast<std::vector<Rect>*>(list)->push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    return TRUE;
  }, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

// The outer size for an inner one, in this screen's pixels.
SIZE outer(int width, int height) {
  RECT r{0, 0, width, height};
  // Grows the rectangle outwards, so left and top become negative. With a frame of 8 pixels left,
  // right and below and 31 above, 800x600 becomes -8, -31, 808, 608, which is 816x639.
  AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

void Shell::Impl::make_window() {
  const WindowSpec& spec = setup.window;
  std::wstring class_name = widen(setup.identifier);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_proc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = CreateSolidBrush(color_of(spec.background));
  type.lpszClassName = class_name.c_str();
  type.hIcon = icon_of(spec.icons, 48);
  type.hIconSm = icon_of(spec.icons, 16);
  RegisterClassExW(&type);
  // sizes are logical pixels; the manifest makes the program aware of the screen's scale
  double scale = GetDpiForSystem() / 96.0;
  std::optional<WindowState> saved;
  if (!setup.window_state.empty()) saved = load_window_state(setup.window_state);
  Size fresh{int(spec.width * scale), int(spec.height * scale)}, least{int(spec.min_width * scale), int(spec.min_height * scale)};
  state = place_window(saved, work_areas(), fresh, least);
  SIZE size = outer(state.size.width, state.size.height);
  // Sizes in state are inner ones and positions are those of the outer frame, matching what
  // WM_MOVE records. Without a position the window is centred by its outer size: 1296 wide on an
  // area of 1920 gives x = 312.
  POINT at{CW_USEDEFAULT, CW_USEDEFAULT};
  if (state.position) at = {state.position->x, state.position->y};
  else if (auto areas = work_areas(); !areas.empty())
    at = {areas[0].x + (areas[0].width - size.cx) / 2, areas[0].y + (areas[0].height - size.cy) / 2};
  // The last argument comes back in WM_NCCREATE, where window_proc ties the window to this Impl.
  window = CreateWindowExW(0, class_name.c_str(), widen(spec.title).c_str(), kStyle, at.x, at.y, size.cx, size.cy, nullptr,
                           nullptr, type.hInstance, this);
  if (!window) throw ShellError("the window could not be made: " + system_message(GetLastError()));
  // From here on run_on_window_thread accepts work; before this it drops what it is given.
  std::lock_guard lock(queue_lock);
  the_window = window;
}

void Shell::Impl::fit_view() {
  RECT bounds;
  GetClientRect(window, &bounds);
  // The window gets size messages before the view exists, so the controller may still be null.
  if (controller) controller->put_Bounds(bounds);
}

// One full screen for F11 and the page's: leaving it by either ends the page's too, so that the
// page never stays full inside a window.
void Shell::Impl::set_fullscreen(bool on) {
  // Also ends the round trip with the page: leaving by F11 makes the page leave its own full
  // screen, whose event calls this again with false, and nothing is left to do.
  if (on == windowed.has_value()) return;
  if (!on) {
    SetWindowLongPtrW(window, GWL_STYLE, kStyle | WS_VISIBLE);
    // windowed is still set while this resizes the window, so WM_SIZE does not take the steps in
    // between for a size worth keeping.
    SetWindowPlacement(window, &*windowed);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    windowed.reset();
    BOOL page_full = FALSE;
    if (view && SUCCEEDED(view->get_ContainsFullScreenElement(&page_full)) && page_full)
      view->ExecuteScript(L"document.exitFullscreen()", nullptr);
    return;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  // Set before the style and size change, so that the full-screen size never ends up in state.
  windowed = placement;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& r = monitor.rcMonitor;
  SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
}

LRESULT CALLBACK Shell::Impl::window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_GETMINMAXINFO: {
      double scale = GetDpiForWindow(window) / 96.0;
      // Windows sends this message before WM_NCCREATE, when there is no Impl yet; the minimum is
      // then zero.
      SIZE least = impl ? outer(int(impl->setup.window.min_width * scale), int(impl->setup.window.min_height * scale)) : SIZE{};
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_SIZE:
    case WM_MOVE:
      if (!impl) break;
      impl->fit_view();
      impl->state.maximized = IsZoomed(window);
      // Only an ordinary window updates size and place, so state keeps what to return to from
      // maximised, fullscreen or minimised.
      if (!impl->state.maximized && !impl->windowed && !IsIconic(window)) {
        RECT inner, frame;
        GetClientRect(window, &inner);
        GetWindowRect(window, &frame);
        impl->state.size = {inner.right, inner.bottom};
        impl->state.position = Point{frame.left, frame.top};
      }
      return 0;
    case WM_TIMER: {
      auto timer = timers.find(w);
      // KillTimer does not take back a message already posted, so a late one for an erased id must
      // find nothing and do nothing.
      if (timer != timers.end() && !timer->second()) {
        KillTimer(window, w);
        timers.erase(timer);
      }
      return 0;
    }
    case kRunQueued: {
      std::deque<std::function<void()>> work;
      {
        // The work is moved out under the lock and run without it, so a function may itself call
        // run_on_window_thread; the mutex is not recursive. One message can drain several entries,
        // and the messages left over then find an empty queue.
        std::lock_guard lock(queue_lock);
        work.swap(queued);
      }
      for (auto& fn : work) fn();
      return 0;
    }
    case kComeForward:
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      SetForegroundWindow(window);
      return 0;
    case WM_CLOSE:
      // The window is not destroyed here: close_window still needs it to save its place and to
      // close the view first.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// The web view commits the page's storage as it closes, so it is closed before the process ends.
void Shell::Impl::close_window() {
  if (window && !setup.window_state.empty())
    if (auto error = save_window_state(setup.window_state, state))
      std::fprintf(stderr, "the window's place was not kept: %s\n", error->c_str());
  // Runs from run and again from the destructor, so each step copes with having been done. The
  // view goes before the window it lives in.
  if (controller) controller->Close();
  controller.Reset();
  view.Reset();
  environment.Reset();
  if (window) DestroyWindow(window);
  window = nullptr;
  std::lock_guard lock(queue_lock);
  the_window = nullptr;
}

Shell::Shell(const ShellSetup& setup, PageCallHandler on_call) : impl_(std::make_unique<Impl>()) {
  impl_->setup = setup;
  impl_->on_call = std::move(on_call);
  // WebView2 needs a single-threaded apartment whose thread pumps messages, so this comes before
  // any COM object is made.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  impl_->join_desktop();
  if (impl_->elsewhere) return;
  impl_->start_runtime();
  impl_->make_window();
  impl_->make_view();
}

// close_window releases the COM pointers held by Impl, which has to happen before CoUninitialize.
Shell::~Shell() {
  impl_->close_window();
  if (impl_->single) CloseHandle(impl_->single);
  CoUninitialize();
}

int Shell::run() {
  if (impl_->elsewhere) {
    std::printf("%s is already running; its window comes to the front\n", impl_->setup.window.title.c_str());
    return 0;
  }
  ShowWindow(impl_->window, impl_->state.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  impl_->view->Navigate(widen(kStartUrl).c_str());
  MSG message;
  // GetMessageW gives 0 for a quit message and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  impl_->close_window();
  if (impl_->failure) throw ShellError(*impl_->failure);
  return impl_->exit_code;
}

// PostQuitMessage reaches only the calling thread's queue, so this has to be called on the
// window's thread. run returns the stored code, not the one in the message.
void Shell::quit(int exit_code) {
  impl_->exit_code = exit_code;
  PostQuitMessage(exit_code);
}

// Windows has no notification service for a plain Win32 program; the message also goes to the
// terminal (services.cpp), which is what the player sees.
// The dialog is modal: it is shown once the page's call has been handed over, not inside it.
void Shell::choose_replay_file(FileDialog kind, const std::string& suggested,
                               std::function<void(std::optional<std::filesystem::path>)> done) {
  run_on_window_thread([owner = impl_->window, save = kind == FileDialog::Save, suggested, done = std::move(done)] {
    std::optional<std::filesystem::path> chosen;
    ComPtr<IFileDialog> dialog;
    if (SUCCEEDED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&dialog)))) {
      const COMDLG_FILTERSPEC types[] = {{L"Replays (*.vzr)", L"*.vzr"}};
      dialog->SetFileTypes(1, types);
      // A name typed without an ending gets this one: "final" is saved as "final.vzr".
      dialog->SetDefaultExtension(L"vzr");
      if (save) dialog->SetFileName(widen(suggested).c_str());
      ComPtr<IShellItem> item;
      LPWSTR path = nullptr;
      // Show returns a failure when the player cancels, so chosen stays empty then, as it does
      // after any real error. While it is open the dialog pumps messages itself, so newly queued
      // work still runs.
      if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item)) &&
          SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        chosen = std::filesystem::path(take_string(path));
    }
    done(chosen);
  });
}

void Shell::notify(const std::string&, const std::string&) {}

void Shell::evaluate(const std::string& body, std::function<void(std::optional<std::string>)> done) {
  // Wrapped in an async function called on the spot, so body may await and return: "return 1 + 1"
  // is sent as (async () => {return 1 + 1})(), and awaitPromise waits for its result.
  nlohmann::json call = {{"expression", "(async () => {" + body + "})()"}, {"awaitPromise", true}, {"returnByValue", true}};
  impl_->view->CallDevToolsProtocolMethod(
      L"Runtime.evaluate", widen(call.dump()).c_str(),
      callback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>([done](HRESULT result, LPCWSTR json) {
        auto answer = SUCCEEDED(result) ? nlohmann::json::parse(narrow(json), nullptr, false) : nlohmann::json();
        // A reply that cannot be parsed or that carries exceptionDetails gives nothing. For a
        // result without a value, such as undefined, [] adds a null, which comes out as "null".
        const nlohmann::json* value = answer.is_object() && answer.contains("result") && !answer.contains("exceptionDetails")
                                          ? &answer["result"]["value"] : nullptr;
        // A string is given as it is, without quotes; other values are given as JSON, so the
        // number 2 becomes "2".
        done(!value ? std::nullopt : std::optional(value->is_string() ? value->get<std::string>() : value->dump()));
        return S_OK;
      }).Get());
}

void Shell::snapshot(const std::string& png_path, std::function<void(std::string error)> done) {
  ComPtr<IStream> file;
  HRESULT opened = SHCreateStreamOnFileEx(widen(png_path).c_str(), STGM_CREATE | STGM_WRITE, FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, &file);
  if (FAILED(opened)) return done("cannot write PNG: " + hresult_text(opened));
  impl_->view->CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG, file.Get(),
                              callback<ICoreWebView2CapturePreviewCompletedHandler>([file, done](HRESULT result) {
                                done(SUCCEEDED(result) ? "" : "snapshot failed: " + hresult_text(result));
                                return S_OK;
                              }).Get());
}

// WebView2 names the renderer it uses itself; the page reads it from WebGL.
std::string desktop_gpu() { return ""; }

void run_on_window_thread(std::function<void()> fn) {
  std::lock_guard lock(queue_lock);
  // Without a window nobody would drain the queue, so the work is dropped.
  if (!the_window) return;
  queued.push_back(std::move(fn));
  PostMessageW(the_window, kRunQueued, 0, 0);
}

// To be called on the window's thread while the window exists, as the timer's messages go to that
// window. Ids count up from 1 and are not reused, so a late message of an ended timer cannot hit a
// newer one.
void every(int interval_ms, std::function<bool()> fn) {
  static UINT_PTR next_id = 1;
  UINT_PTR id = next_id++;
  timers.emplace(id, std::move(fn));
  SetTimer(the_window, id, static_cast<UINT>(interval_ms), nullptr);
}

}  // namespace vorna
