/*
 * Drives the windows of an X11 session through its window manager and reads process facts from
 * /proc. connect opens one display connection and interns the atoms into Impl, which the window
 * methods then share. Queries turn window properties and attributes into frame rectangles, titles
 * and states. Changes are requests: a message goes out to the window manager, then wait_until
 * polls the window's properties or geometry until the effect shows or STATE_WAIT runs out. X
 * errors do not interrupt a call; they raise a process-wide count, which the attribute queries
 * compare before and after. The /proc readers take their root directory as an argument and need no
 * display.
 */
#include "window_management/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <fstream>
#include <mutex>
#include <thread>

namespace lumetto::desktop {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a request to the window manager may take to show in the window's state, and how often
// the state is looked at meanwhile. Window managers act asynchronously; every request waits for its
// effect, so the callers see the new state when the call returns.
constexpr auto STATE_WAIT = 1000ms;
// The "five unchanged polls" used below as the sign of a settled window therefore span at least
// about 10 ms.
constexpr auto STATE_POLL = 2ms;
// terminate_process can use this twice, once after each signal, so it may block for about two
// seconds.
constexpr auto TERMINATE_GRACE = 1000ms;

// Windows vanish between listing and asking about them; Xlib's default handler would end the
// process on the resulting BadWindow. Errors are counted instead, and each call checks the count.
std::atomic<unsigned long> g_x_errors{0};
// Xlib ignores the return value. An error reaches this handler only when Xlib reads from the
// server, so comparing the count before and after means something only around a call that waits
// for a reply, such as XGetWindowAttributes.
int record_x_error(Display*, XErrorEvent*) {
  g_x_errors.fetch_add(1);
  return 0;
}
// The Xlib error handler belongs to the process, not to a connection, so it is set once however
// many displays are connected.
void install_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(record_x_error); });
}

constexpr long SOURCE_PAGER = 2;  // EWMH source indication: a pager or tool acting for the user
// Actions for the first data item of a _NET_WM_STATE message, see set_state.
constexpr int NET_WM_STATE_REMOVE = 0;
constexpr int NET_WM_STATE_ADD = 1;

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes. For 0xE9: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
std::string latin1_to_utf8(const unsigned char* data, std::size_t n) {
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = data[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Returns the first line without its newline, and an empty string when the file cannot be opened;
// callers cannot tell that from an empty file.
std::string read_text_file(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// readlink does not terminate the buffer, so the string is built from the returned length.
// Failure, for instance on a process whose link may not be read, gives an empty string.
std::string read_link(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

// Finds the position to request so that the frame, decorations included, lands on `frame`. The
// window manager lines up one reference point of the client rectangle with the same point of the
// frame; which point depends on the gravity. `cw` and `ch` are the client size without
// decorations.
ClientPosition client_position_for_frame(int gravity, const Rect& frame, const FrameExtents& e, int cw,
                                         int ch) {
  // With static gravity the position names the client area's own corner, so the decorations are
  // added: a frame at 100,50 with 4 on the left and 24 on top gives 104,74.
  if (gravity == StaticGravity) return {frame.left + e.left, frame.top + e.top};
  // Reference point of the frame for the gravity, horizontally and vertically: 0 start, 1 middle, 2 end.
  int hx = 0;
  int vy = 0;
  switch (gravity) {
    case NorthGravity:
      hx = 1;
      vy = 0;
      break;
    case NorthEastGravity:
      hx = 2;
      vy = 0;
      break;
    case WestGravity:
      hx = 0;
      vy = 1;
      break;
    case CenterGravity:
      hx = 1;
      vy = 1;
      break;
    case EastGravity:
      hx = 2;
      vy = 1;
      break;
    case SouthWestGravity:
      hx = 0;
      vy = 2;
      break;
    case SouthGravity:
      hx = 1;
      vy = 2;
      break;
    case SouthEastGravity:
      hx = 2;
      vy = 2;
      break;
    default:
      hx = 0;
      vy = 0;
      break;  // NorthWest, and anything unknown
  }
  const int fw = frame.right - frame.left;
  const int fh = frame.bottom - frame.top;
  const int ref_x = frame.left + (hx == 0 ? 0 : hx == 1 ? fw / 2 : fw);
  const int ref_y = frame.top + (vy == 0 ? 0 : vy == 1 ? fh / 2 : fh);
  // Steps back from the reference point by the same share of the client size. For a frame from
  // 100,50 to 900,650 and a 792x572 client, north-west gives 100,50, centre gives 500-396, 350-286
  // = 104,64, and south-east gives 900-792, 650-572 = 108,78.
  return {ref_x - (hx == 0 ? 0 : hx == 1 ? cw / 2 : cw), ref_y - (vy == 0 ? 0 : vy == 1 ? ch / 2 : ch)};
}

// Absent when the process directory is missing or neither source yields a name. A zombie still has
// its directory, so both callers here test proc_process_alive first.
std::optional<ProcessInfo> read_proc_process(const std::string& proc_root, ProcessId pid) {
  const std::string dir = proc_root + "/" + std::to_string(pid);
  if (access(dir.c_str(), F_OK) != 0) return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  std::string exe = read_link(dir + "/exe");
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
    exe.resize(exe.size() - deleted.size());  // updated on disk while running: still the same program
  }
  if (!exe.empty()) {
    info.path = exe;
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
    // string.
    info.name = exe.substr(exe.find_last_of('/') + 1);
  } else {
    // Kernel threads and processes whose exe link may not be read end up here. The path stays
    // empty, and the kernel cuts comm to 15 characters, so a long program name arrives shortened.
    info.name = read_text_file(dir + "/comm");
    if (info.name.empty()) return std::nullopt;
  }
  return info;
}

// An unreadable root gives an empty list. Processes may end while the directory is being walked;
// those fail one of the two reads below and are left out.
std::vector<ProcessInfo> read_proc_processes(const std::string& proc_root) {
  std::vector<ProcessInfo> out;
  DIR* dir = opendir(proc_root.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Only the all-digit entries of /proc are processes. The empty test is needed because all_of
    // is true for an empty range.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const auto pid = static_cast<ProcessId>(std::stoul(name));
    if (!proc_process_alive(proc_root, pid)) continue;
    if (auto info = read_proc_process(proc_root, pid)) out.push_back(std::move(*info));
  }
  closedir(dir);
  // readdir promises no order; sorting by pid makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return out;
}

bool proc_process_alive(const std::string& proc_root, ProcessId pid) {
  // /proc/PID/stat: "pid (comm) S ..."; the state follows the last ')' (comm may hold blanks or parens).
  std::ifstream in(proc_root + "/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const auto close = stat.rfind(')');
  // The state letter sits two places after the parenthesis, past one blank; a line too short to
  // hold it counts as not alive.
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  // A zombie has ended and only waits for its parent to collect it. Counting it as gone lets the
  // wait in terminate_process finish even when the parent is slow to do so.
  return state != 'Z' && state != 'X';
}

// Impl does not close the connection itself: connect closes it when it gives up, and ~X11Desktop
// does so otherwise.
struct X11Desktop::Impl {
  Display* dpy = nullptr;
  Window root = 0;
  int screen = 0;

  Atom net_client_list, net_wm_name, utf8_string, net_wm_pid, wm_state, net_wm_state, net_wm_state_hidden,
      net_wm_state_max_vert, net_wm_state_max_horz, net_frame_extents, net_moveresize_window,
      net_active_window, net_close_window, net_workarea, net_supporting_wm_check;

  // False lets the server create an atom nobody has used yet, so the stored atoms are usable for
  // comparing and sending either way.
  Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

  // One property as 32-bit items (which Xlib hands out as longs).
  std::vector<long> long_property(Window w, Atom property, Atom type) {
    // Stays empty for an absent property, another type or format, or a vanished window alike. At
    // most 4096 items are read; later ones are dropped.
    std::vector<long> values;
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, type, &actual_type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      if (format == 32 && (type == AnyPropertyType || actual_type == type)) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
      }
      // Xlib allocates the buffer even when the type or format did not fit, so it is freed outside
      // the check.
      XFree(data);
    }
    return values;
  }

  std::optional<std::string> byte_property(Window w, Atom property, Atom type) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> out;
    // The length is counted in 32-bit units, so this reads up to 262144 bytes. A property that
    // exists but is empty yields an empty string, not an absent value.
    if (XGetWindowProperty(dpy, w, property, 0, 1 << 16, False, type, &actual_type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      if (format == 8 && actual_type == type) out = std::string(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    return out;
  }

  void send_root_message(Window w, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = dpy;
    event.xclient.window = w;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // The event goes to the root window with the substructure masks, which is where the window
    // manager listens; the window it concerns is named inside the event.
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
  }

  bool exists(Window w) {
    XWindowAttributes attributes;
    const auto before = g_x_errors.load();
    const bool ok = XGetWindowAttributes(dpy, w, &attributes) != 0;
    return ok && g_x_errors.load() == before;
  }

  // Either the older WM_STATE property or the hidden atom is enough, since window managers differ
  // in which they maintain.
  bool iconic(Window w) {
    const auto state = long_property(w, wm_state, wm_state);
    if (!state.empty() && state[0] == IconicState) return true;
    const auto net = long_property(w, net_wm_state, XA_ATOM);
    return std::find(net.begin(), net.end(), static_cast<long>(net_wm_state_hidden)) != net.end();
  }

  // Both directions are required, so a window stretched only vertically counts as not maximised.
  bool maximized(Window w) {
    const auto net = long_property(w, net_wm_state, XA_ATOM);
    const bool vert =
        std::find(net.begin(), net.end(), static_cast<long>(net_wm_state_max_vert)) != net.end();
    const bool horz =
        std::find(net.begin(), net.end(), static_cast<long>(net_wm_state_max_horz)) != net.end();
    return vert && horz;
  }

  FrameExtents extents(Window w) {
    const auto v = long_property(w, net_frame_extents, XA_CARDINAL);
    // The property lists left, right, top, bottom, and FrameExtents is filled by position in that
    // order. A window without the property, such as an undecorated one, gets the default extents.
    if (v.size() < 4) return {};
    return {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  }

  std::optional<Rect> frame_rect(Window w) {
    XWindowAttributes a;
    const auto before = g_x_errors.load();
    if (XGetWindowAttributes(dpy, w, &a) == 0) return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The x and y in the attributes are relative to the parent, which is often the window
    // manager's frame, so the client's inner corner is translated to root coordinates instead.
    if (!XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child)) return std::nullopt;
    if (g_x_errors.load() != before) return std::nullopt;
    const FrameExtents e = extents(w);
    const int bw = a.border_width;
    // Grows the client area by border and decorations. A 792x572 client at 104,74 without border,
    // with extents 4 left, 4 right, 24 top and 4 bottom, gives 100,50 to 900,650.
    return Rect{x - bw - e.left, y - bw - e.top, x + a.width + bw + e.right, y + a.height + bw + e.bottom};
  }

  int gravity(Window w) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(dpy, w, &hints, &supplied) != 0 && (hints.flags & PWinGravity) != 0) {
      return hints.win_gravity;
    }
    // North-west is the gravity X conventions assume when a client states none.
    return NorthWestGravity;
  }

  template <class Predicate>
  bool wait_until(Predicate done) {
    const auto deadline = Clock::now() + STATE_WAIT;
    while (true) {
      // The round trip pushes out buffered requests and collects pending errors before the state
      // is tested. The test runs at least once, and once more after the last sleep, before the
      // deadline can end the wait.
      XSync(dpy, False);
      if (done()) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(STATE_POLL);
    }
  }

  // The window manager publishes a new state before it has finished moving the frame: wait until the
  // geometry has stopped changing for a few polls.
  void wait_geometry_stable(Window w) {
    std::optional<Rect> last = frame_rect(w);
    int unchanged = 0;
    // Any movement resets the count, and a vanished window ends the wait. Running out of time is
    // not reported, because the callers have already confirmed the state itself.
    wait_until([&] {
      const auto now = frame_rect(w);
      unchanged = now == last ? unchanged + 1 : 0;
      last = now;
      return !now || unchanged >= 5;
    });
  }

  // One message can carry two atoms, so both maximise directions change together; 0 means there is
  // no second one.
  void set_state(Window w, int action, Atom first, Atom second = 0) {
    send_root_message(w, net_wm_state, action, static_cast<long>(first), static_cast<long>(second),
                      SOURCE_PAGER);
  }

  void activate(Window w) { send_root_message(w, net_active_window, SOURCE_PAGER, CurrentTime, 0); }
};

X11Desktop::X11Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Desktop::~X11Desktop() {
  if (impl_ && impl_->dpy != nullptr) XCloseDisplay(impl_->dpy);
}

// Returns null when the display cannot be opened or no EWMH window manager answers. A null
// `display_name` makes Xlib use the DISPLAY environment variable.
std::unique_ptr<X11Desktop> X11Desktop::connect(const char* display_name) {
  install_error_handler();
  Display* dpy = XOpenDisplay(display_name);
  if (dpy == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->dpy = dpy;
  impl->screen = DefaultScreen(dpy);
  impl->root = RootWindow(dpy, impl->screen);
  impl->net_client_list = impl->atom("_NET_CLIENT_LIST");
  impl->net_wm_name = impl->atom("_NET_WM_NAME");
  impl->utf8_string = impl->atom("UTF8_STRING");
  impl->net_wm_pid = impl->atom("_NET_WM_PID");
  impl->wm_state = impl->atom("WM_STATE");
  impl->net_wm_state = impl->atom("_NET_WM_STATE");
  impl->net_wm_state_hidden = impl->atom("_NET_WM_STATE_HIDDEN");
  impl->net_wm_state_max_vert = impl->atom("_NET_WM_STATE_MAXIMIZED_VERT");
  impl->net_wm_state_max_horz = impl->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  impl->net_frame_extents = impl->atom("_NET_FRAME_EXTENTS");
  impl->net_moveresize_window = impl->atom("_NET_MOVERESIZE_WINDOW");
  impl->net_active_window = impl->atom("_NET_ACTIVE_WINDOW");
  impl->net_close_window = impl->atom("_NET_CLOSE_WINDOW");
  impl->net_workarea = impl->atom("_NET_WORKAREA");
  impl->net_supporting_wm_check = impl->atom("_NET_SUPPORTING_WM_CHECK");
  // Without an EWMH window manager there is no client list to work from.
  if (impl->long_property(impl->root, impl->net_supporting_wm_check, XA_WINDOW).empty()) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(impl)));
}

std::vector<WindowHandle> X11Desktop::top_level_windows() {
  // _NET_CLIENT_LIST is in mapping order, oldest first, which stays put while windows are raised and
  // lowered (the stacking list would not).
  std::vector<WindowHandle> out;
  for (const long w : impl_->long_property(impl_->root, impl_->net_client_list, XA_WINDOW)) {
    out.push_back(static_cast<WindowHandle>(static_cast<unsigned long>(w)));
  }
  return out;
}

bool X11Desktop::is_visible(WindowHandle window) {
  XWindowAttributes a;
  const auto before = g_x_errors.load();
  if (XGetWindowAttributes(impl_->dpy, window, &a) == 0 || g_x_errors.load() != before) return false;
  // Window managers often unmap a minimised window, so an iconic one still counts as visible, as
  // it does on Windows.
  return a.map_state != IsUnmapped || impl_->iconic(window);
}

// The transient-for hint plays the part of a Windows owner; a window marked transient for the root
// counts as owned too.
bool X11Desktop::has_owner(WindowHandle window) {
  Window owner = 0;
  return XGetTransientForHint(impl_->dpy, window, &owner) != 0 && owner != 0;
}

std::string X11Desktop::window_text(WindowHandle window) {
  // The UTF-8 title wins whenever it is set, even if empty; the older WM_NAME is decoded by its
  // declared encoding.
  if (auto name = impl_->byte_property(window, impl_->net_wm_name, impl_->utf8_string)) return *name;
  XTextProperty text{};
  if (XGetWMName(impl_->dpy, window, &text) == 0 || text.value == nullptr) return {};
  std::string out;
  if (text.encoding == XA_STRING) {
    out = latin1_to_utf8(text.value, text.nitems);
  } else if (text.encoding == impl_->utf8_string) {
    out.assign(reinterpret_cast<const char*>(text.value), text.nitems);
  } else {
    char** list = nullptr;
    int count = 0;
    // Negative results are errors, while a positive one counts characters that could not be
    // converted, so the text is still used then.
    if (Xutf8TextPropertyToTextList(impl_->dpy, &text, &list, &count) >= Success && list != nullptr) {
      if (count > 0 && list[0] != nullptr) out = list[0];
      XFreeStringList(list);
    }
  }
  XFree(text.value);
  return out;
}

// Joins the two parts with a dot, for example "xterm.XTerm". Xlib allocates them separately, and a
// missing part becomes empty.
std::optional<std::string> X11Desktop::class_name(WindowHandle window) {
  XClassHint hint{};
  if (XGetClassHint(impl_->dpy, window, &hint) == 0) return std::nullopt;
  std::string out =
      std::string(hint.res_name ? hint.res_name : "") + "." + (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

std::optional<ProcessId> X11Desktop::window_process(WindowHandle window) {
  const auto pid = impl_->long_property(window, impl_->net_wm_pid, XA_CARDINAL);
  if (!pid.empty() && pid[0] > 0) return static_cast<ProcessId>(pid[0]);
  // Clients that do not set _NET_WM_PID: ask the server which process owns the connection.
  XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  std::optional<ProcessId> out;
  if (XResQueryClientIds(impl_->dpy, 1, &spec, &count, &ids) == Success) {
    for (long i = 0; i < count && !out; ++i) {
      // XResGetClientPid gives -1 for an entry that holds no pid, so only positive values are
      // taken.
      const pid_t p = XResGetClientPid(&ids[i]);
      if (p > 0) out = static_cast<ProcessId>(p);
    }
    XResClientIdsDestroy(count, ids);
  }
  return out;
}

// `normal` holds the frame as it is now, in whichever state the window is. Minimised is tested
// before maximised, because a minimised window may keep its maximise atoms.
std::optional<Placement> X11Desktop::placement(WindowHandle window) {
  const auto rect = impl_->frame_rect(window);
  if (!rect) return std::nullopt;
  Placement p;
  p.normal = *rect;
  // The numbers Windows uses for the same states: 1 normal, 2 minimised, 3 maximised.
  if (impl_->iconic(window)) {
    p.show_cmd = 2;
  } else if (impl_->maximized(window)) {
    p.show_cmd = 3;
  } else {
    p.show_cmd = 1;
  }
  return p;
}

std::optional<Rect> X11Desktop::window_rect(WindowHandle window) { return impl_->frame_rect(window); }

// The whole X screen is reported as a single monitor for any window, named after the display
// string.
std::optional<MonitorInfo> X11Desktop::monitor(WindowHandle) {
  MonitorInfo info;
  info.device_name = DisplayString(impl_->dpy);
  info.monitor =
      Rect{0, 0, DisplayWidth(impl_->dpy, impl_->screen), DisplayHeight(impl_->dpy, impl_->screen)};
  const auto area = impl_->long_property(impl_->root, impl_->net_workarea, XA_CARDINAL);
  // The work area comes as x, y, width, height for each desktop, and the first desktop's is used:
  // 0, 24, 1920, 1056 becomes the rectangle 0,24 to 1920,1080.
  info.work = area.size() >= 4
                  ? Rect{static_cast<int>(area[0]), static_cast<int>(area[1]),
                         static_cast<int>(area[0] + area[2]), static_cast<int>(area[1] + area[3])}
                  : info.monitor;
  return info;
}

std::optional<int> X11Desktop::dpi(WindowHandle) { return std::nullopt; }

// Throws DesktopError when the window is gone at the start or the requested state has not appeared
// within STATE_WAIT.
void X11Desktop::show_window(WindowHandle window, ShowCommand command) {
  if (!impl_->exists(window)) throw DesktopError("the window no longer exists");
  switch (command) {
    case ShowCommand::minimize:
      XIconifyWindow(impl_->dpy, window, impl_->screen);
      XFlush(impl_->dpy);
      if (!impl_->wait_until([&] { return impl_->iconic(window); })) {
        throw DesktopError("the window manager did not minimise the window");
      }
      return;
    case ShowCommand::maximize:
      // Adding the maximise atoms need not bring a minimised window back, and the wait below
      // demands both, so it is activated first.
      if (impl_->iconic(window)) impl_->activate(window);
      impl_->set_state(window, NET_WM_STATE_ADD, impl_->net_wm_state_max_vert, impl_->net_wm_state_max_horz);
      if (!impl_->wait_until([&] { return impl_->maximized(window) && !impl_->iconic(window); })) {
        throw DesktopError("the window manager did not maximise the window");
      }
      impl_->wait_geometry_stable(window);
      return;
    case ShowCommand::restore:
    case ShowCommand::show_normal: {
      // Both flags are taken before any request goes out, since they decide what to send and
      // whether the geometry needs time to settle.
      const bool was_maximized = impl_->maximized(window);
      const bool was_iconic = impl_->iconic(window);
      // Restoring a window that is already in its normal state changes nothing (and does not raise it).
      if (command == ShowCommand::restore && !was_maximized && !was_iconic) return;
      if (was_maximized) {
        impl_->set_state(window, NET_WM_STATE_REMOVE, impl_->net_wm_state_max_vert,
                         impl_->net_wm_state_max_horz);
      }
      impl_->activate(window);  // de-iconifies, raises and focuses
      if (!impl_->wait_until([&] { return !impl_->maximized(window) && !impl_->iconic(window); })) {
        throw DesktopError("the window manager did not restore the window");
      }
      if (was_maximized || was_iconic) impl_->wait_geometry_stable(window);
      return;
    }
  }
}

// The coordinates describe the outer frame, while the message needs the client size: 800x600 with
// 8 of side and 28 of top and bottom decoration becomes 792x572. A frame that never reaches the
// request raises no error, so a caller that cares must read window_rect afterwards.
void X11Desktop::set_window_pos(WindowHandle window, int x, int y, int width, int height) {
  if (!impl_->exists(window)) throw DesktopError("the window no longer exists");
  const FrameExtents e = impl_->extents(window);
  const Rect frame{x, y, x + width, y + height};
  // X does not allow a zero-sized window, so the client keeps at least one pixel each way when the
  // decorations use up the request.
  const int client_width = std::max(1, width - e.left - e.right);
  const int client_height = std::max(1, height - e.top - e.bottom);
  const ClientPosition pos =
      client_position_for_frame(impl_->gravity(window), frame, e, client_width, client_height);
  // Gravity 0 in the message: the window manager applies the window's own gravity, which is what the
  // position was computed for. (Sending an explicit gravity confuses some managers after a maximise.)
  const long flags = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (SOURCE_PAGER << 12);
  impl_->send_root_message(window, impl_->net_moveresize_window, flags, pos.x, pos.y, client_width,
                           client_height);
  // Wait for the frame to arrive. A client with size increments (a terminal) settles on the nearest
  // size it accepts: once the geometry has moved and then stopped changing short of the request, that is
  // as close as it gets.
  const auto initial = impl_->frame_rect(window);
  std::optional<Rect> last = initial;
  int unchanged = 0;
  bool moved = false;
  impl_->wait_until([&] {
    const auto now = impl_->frame_rect(window);
    if (!now || *now == frame) return true;
    if (now != initial) moved = true;
    unchanged = (now == last) ? unchanged + 1 : 0;
    last = now;
    // Without `moved`, five unchanged polls could pass before the window manager had even begun,
    // and the wait would end on the old geometry.
    return moved && unchanged >= 5;
  });
}

// True means the request was sent, not that the window closed; the program may ask the user first.
// This message takes the timestamp before the source, the reverse of activate.
bool X11Desktop::post_close(WindowHandle window) {
  if (!impl_->exists(window)) return false;
  impl_->send_root_message(window, impl_->net_close_window, CurrentTime, SOURCE_PAGER);
  return true;
}

std::vector<ProcessInfo> X11Desktop::processes() { return read_proc_processes("/proc"); }

std::optional<ProcessInfo> X11Desktop::process_info(ProcessId pid) {
  // A zombie still has a readable comm, so without this test it would be reported as running.
  if (!proc_process_alive("/proc", pid)) return std::nullopt;
  return read_proc_process("/proc", pid);
}

bool X11Desktop::process_exists(ProcessId pid) { return proc_process_alive("/proc", pid); }

bool X11Desktop::terminate_process(ProcessId pid) {
  // kill with pid 0 would signal Lumetto's whole process group, and its own pid would end Lumetto
  // itself.
  if (pid == 0 || pid == static_cast<ProcessId>(getpid())) return false;
  // Terminating is final on Windows, and callers look at the process list right after. A signal is
  // delivered asynchronously, so wait for the process to go; one that ignores SIGTERM (it already
  // ignored the polite close) is killed after a grace period.
  const auto gone_within = [pid](std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (proc_process_alive("/proc", pid)) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(STATE_POLL);
    }
    return true;
  };
  if (kill(static_cast<pid_t>(pid), SIGTERM) != 0) return false;
  if (gone_within(TERMINATE_GRACE)) return true;
  // The process may have ended between the last look and this signal, which makes kill fail
  // although the goal is reached.
  if (kill(static_cast<pid_t>(pid), SIGKILL) != 0) return !proc_process_alive("/proc", pid);
  return gone_within(TERMINATE_GRACE);
}

ProcessId X11Desktop::own_process_id() { return static_cast<ProcessId>(getpid()); }

std::optional<std::string> X11Desktop::read_user_registry_string(const std::string&, const std::string&) {
  return std::nullopt;  // no registry here
}

std::chrono::steady_clock::time_point X11Desktop::now() { return Clock::now(); }

void X11Desktop::sleep_for(std::chrono::milliseconds duration) {
  // Requests still in Xlib's buffer would otherwise stay unsent for the whole sleep.
  XFlush(impl_->dpy);
  std::this_thread::sleep_for(duration);
}

bool X11Desktop::iconify_all_other_windows() {
  const ProcessId self = own_process_id();
  std::vector<WindowHandle> asked;
  for (const WindowHandle w : top_level_windows()) {
    // is_visible accepts minimised windows, so these are skipped separately. A window whose
    // process is unknown does not equal `self` and is minimised too.
    if (window_process(w) == self || !is_visible(w) || impl_->iconic(w)) continue;
    if (XIconifyWindow(impl_->dpy, w, impl_->screen) != 0) asked.push_back(w);
  }
  XFlush(impl_->dpy);
  // Our own windows appear next; let the window manager finish first.
  impl_->wait_until([&] {
    // All windows share one wait, at most STATE_WAIT in total. One that vanished counts as done,
    // and an empty list passes at once.
    return std::all_of(asked.begin(), asked.end(),
                       [&](WindowHandle w) { return !impl_->exists(w) || impl_->iconic(w); });
  });
  // Tells whether any window was asked, even if some had not minimised when the wait ran out.
  return !asked.empty();
}

FrameExtents X11Desktop::frame_extents(WindowHandle window) { return impl_->extents(window); }

}  // namespace lumetto::desktop
