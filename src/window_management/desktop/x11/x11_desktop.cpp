#include "window_management/desktop/x11/x11_desktop.h"

#include "window_management/desktop/x11/x11_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/res.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace lumetto::desktop {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a request to the window manager may take to show in the window's state, and how often
// the state is looked at meanwhile. Window managers act asynchronously; every request waits for its
// effect, so the callers see the new state when the call returns.
constexpr auto STATE_WAIT = 1000ms;
constexpr auto STATE_POLL = 2ms;
// A frame counts as settled once it has not changed for this long.
constexpr auto GEOMETRY_STABLE = 10ms;
// How far a placed frame may be from the place asked for and still count as there.
constexpr int PLACE_SLACK = 2;

// Windows vanish between listing and asking about them; Xlib's default handler would end the
// process on the resulting BadWindow. The reads learn of a vanished window from their replies (which
// carry the error), so the errors of requests without replies are simply ignored.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
void install_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(ignore_x_error); });
}

constexpr long SOURCE_PAGER = 2;  // EWMH source indication: a pager or tool acting for the user
constexpr int NET_WM_STATE_REMOVE = 0;
constexpr int NET_WM_STATE_ADD = 1;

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

std::string read_text_file(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

std::string read_link(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

ClientPosition client_position_for_frame(int gravity, const Rect& frame, const FrameExtents& e, int cw,
                                         int ch) {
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
  return {ref_x - (hx == 0 ? 0 : hx == 1 ? cw / 2 : cw), ref_y - (vy == 0 ? 0 : vy == 1 ? ch / 2 : ch)};
}

SizeHints size_hints_from(const std::vector<long>& items) {
  SizeHints hints;
  if (items.size() < 18) return hints;
  const long flags = items[0];
  const auto positive = [](long v) { return v > 0 ? static_cast<int>(v) : 0; };
  if (flags & PMinSize) {
    hints.min_width = positive(items[5]);
    hints.min_height = positive(items[6]);
  }
  if (flags & PMaxSize) {
    hints.max_width = positive(items[7]);
    hints.max_height = positive(items[8]);
  }
  if (flags & PResizeInc) {
    hints.width_inc = std::max(1, positive(items[9]));
    hints.height_inc = std::max(1, positive(items[10]));
  }
  if (flags & PAspect) {
    hints.min_aspect_x = positive(items[11]);
    hints.min_aspect_y = positive(items[12]);
    hints.max_aspect_x = positive(items[13]);
    hints.max_aspect_y = positive(items[14]);
  }
  // Steps count from the base size, or from the minimum size where there is no base (ICCCM 4.1.2.3).
  if (flags & PBaseSize) {
    hints.base_width = positive(items[15]);
    hints.base_height = positive(items[16]);
  } else {
    hints.base_width = hints.min_width;
    hints.base_height = hints.min_height;
  }
  return hints;
}

namespace {

bool length_within_hints(int asked, int got, int min, int max, int base, int inc, int slack) {
  if (std::abs(got - asked) <= slack) return true;
  if (min > 0 && asked < min && got == min) return true;
  if (max > 0 && asked > max && got == max) return true;
  // One of the two steps on either side of the length asked for.
  return inc > 1 && got >= base && (got - base) % inc == 0 && std::abs(got - asked) < inc;
}

}  // namespace

bool size_within_hints(const SizeHints& h, int asked_width, int asked_height, int width, int height,
                       int slack) {
  if (h.min_aspect_x > 0 && h.min_aspect_y > 0 && h.max_aspect_x > 0 && h.max_aspect_y > 0 && height > 0) {
    // Cross-multiplied, with a pixel's rounding either way.
    const long long w = width, ht = height;
    const bool shape_kept = w * h.min_aspect_y + h.min_aspect_y >= ht * h.min_aspect_x - h.min_aspect_x &&
                            w * h.max_aspect_y - h.max_aspect_y <= ht * h.max_aspect_x + h.max_aspect_x;
    const bool one_side_as_asked =
        std::abs(width - asked_width) <= slack || std::abs(height - asked_height) <= slack;
    if (shape_kept && one_side_as_asked) return true;
  }
  return length_within_hints(asked_width, width, h.min_width, h.max_width, h.base_width, h.width_inc,
                             slack) &&
         length_within_hints(asked_height, height, h.min_height, h.max_height, h.base_height, h.height_inc,
                             slack);
}

std::optional<ProcessInfo> read_proc_process(const std::string& proc_root, ProcessId pid) {
  const std::string dir = proc_root + "/" + std::to_string(pid);
  if (access(dir.c_str(), F_OK) != 0) return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  {
    // "pid (comm) S ppid ...": comm may hold blanks and parentheses, so read after the last ')'.
    const std::string stat = read_text_file(dir + "/stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 4 < stat.size()) {
      // Fields after comm, counted from the state (field 3): ppid is field 4, starttime field 22.
      std::istringstream fields(stat.substr(close + 2));
      std::vector<std::string> values;
      for (std::string value; values.size() < 20 && fields >> value;) values.push_back(value);
      if (values.size() >= 2) {
        const long parent = std::strtol(values[1].c_str(), nullptr, 10);
        if (parent > 0) info.parent = static_cast<ProcessId>(parent);
      }
      if (values.size() >= 20) info.started = std::strtoull(values[19].c_str(), nullptr, 10);
    }
  }
  std::string exe = read_link(dir + "/exe");
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
    exe.resize(exe.size() - deleted.size());  // updated on disk while running: still the same program
  }
  if (!exe.empty()) {
    info.path = exe;
    info.name = exe.substr(exe.find_last_of('/') + 1);
  } else {
    info.name = read_text_file(dir + "/comm");
    if (info.name.empty()) return std::nullopt;
  }
  return info;
}

std::vector<ProcessInfo> read_proc_processes(const std::string& proc_root) {
  std::vector<ProcessInfo> out;
  DIR* dir = opendir(proc_root.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const auto pid = static_cast<ProcessId>(std::stoul(name));
    if (!proc_process_alive(proc_root, pid)) continue;
    if (auto info = read_proc_process(proc_root, pid)) out.push_back(std::move(*info));
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return out;
}

bool proc_process_alive(const std::string& proc_root, ProcessId pid) {
  // /proc/PID/stat: "pid (comm) S ..."; the state follows the last ')' (comm may hold blanks or parens).
  std::ifstream in(proc_root + "/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

// What the server says about one window. Each field group is one part; a reading asks for the parts
// it needs, for any number of windows, as requests sent together, and then collects the replies: one
// round trip for the lot instead of one per question.
struct WindowFacts {
  enum Part : unsigned {
    ATTRIBUTES = 1u << 0,  // exists, mapped
    FRAME = 1u << 1,       // frame rectangle and frame extents
    STATE = 1u << 2,       // WM_STATE and _NET_WM_STATE
    OWNER = 1u << 3,       // WM_TRANSIENT_FOR
    TITLE = 1u << 4,       // _NET_WM_NAME and WM_NAME
    CLASS = 1u << 5,       // WM_CLASS
    PID = 1u << 6,         // the owning client's pid from X-Resource, and _NET_WM_PID
    HINTS = 1u << 7,       // WM_NORMAL_HINTS: gravity and the sizes the client accepts
    ALL = (1u << 8) - 1,
  };

  bool exists = false;  // from ATTRIBUTES or FRAME
  bool mapped = false;
  std::optional<Rect> frame;
  FrameExtents extents;
  long wm_state = -1;
  std::vector<long> net_state;
  std::optional<long> transient_for;
  std::optional<std::string> net_name;
  std::optional<std::string> wm_name;  // as stored, in the encoding `wm_name_type` names
  Atom wm_name_type = 0;
  std::optional<std::string> wm_class;  // "instance\0class\0"
  long pid = 0;          // what the server says of the client that made the window; 0 when it cannot say
  long claimed_pid = 0;  // _NET_WM_PID: what the client says of itself
  int gravity = NorthWestGravity;
  SizeHints size_hints;
};

struct X11Desktop::Impl {
  Display* dpy = nullptr;
  xcb_connection_t* xcb = nullptr;  // the same connection, for requests that need not wait in turn
  Window root = 0;
  int screen = 0;
  bool has_client_ids = false;  // X-Resource 1.2 or later: the server tells a client's pid
  std::string display_name;     // as connected, for the change watch's own connection
  std::unique_ptr<X11WindowWatch> watch;

  Atom net_client_list, net_wm_name, utf8_string, net_wm_pid, wm_state, net_wm_state, net_wm_state_hidden,
      net_wm_state_max_vert, net_wm_state_max_horz, net_wm_state_fullscreen, net_wm_state_modal,
      net_frame_extents, net_moveresize_window, net_active_window, net_close_window, net_workarea,
      net_supporting_wm_check;

  // The reading taken for the survey in progress (see begin_window_survey); empty outside one, and
  // dropped whenever we change a window ourselves.
  int survey_depth = 0;
  std::unordered_map<Window, WindowFacts> surveyed;
  std::optional<std::vector<long>> surveyed_workarea;
  // Many windows share a process: /proc is read once per process and survey.
  std::unordered_map<ProcessId, std::optional<ProcessInfo>> surveyed_processes;

  Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

  void forget_survey() {
    surveyed.clear();
    surveyed_workarea.reset();
    surveyed_processes.clear();
  }

  struct PropertyReply {
    Atom type = 0;
    int format = 0;
    std::string bytes;
    bool present = false;
  };

  xcb_get_property_cookie_t ask_property(Window w, Atom property, Atom type, std::uint32_t long_length) {
    return xcb_get_property(xcb, 0, static_cast<xcb_window_t>(w), static_cast<xcb_atom_t>(property),
                            static_cast<xcb_atom_t>(type), 0, long_length);
  }

  PropertyReply take_property(xcb_get_property_cookie_t cookie) {
    PropertyReply out;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb, cookie, &error);
    std::free(error);
    if (reply == nullptr) return out;
    out.type = reply->type;
    out.format = reply->format;
    out.present = reply->type != XCB_ATOM_NONE;
    const int length = xcb_get_property_value_length(reply);
    if (length > 0) out.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)), length);
    std::free(reply);
    return out;
  }

  // 32-bit items of a property of the given type (any type for AnyPropertyType).
  static std::vector<long> longs_of(const PropertyReply& p, Atom type) {
    std::vector<long> values;
    if (p.format != 32 || (type != AnyPropertyType && p.type != type)) return values;
    const std::size_t count = p.bytes.size() / 4;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t item = 0;
      std::memcpy(&item, p.bytes.data() + 4 * i, 4);
      values.push_back(static_cast<long>(item));
    }
    return values;
  }

  // The pid of the local client that owns a window, from an X-Resource answer; 0 when the server cannot
  // tell (a client connected over the network, or through a proxy).
  long client_pid(xcb_res_query_client_ids_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(xcb, cookie, &error);
    std::free(error);
    if (reply == nullptr) return 0;
    long pid = 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0 && pid == 0;
         xcb_res_client_id_value_next(&it)) {
      if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
          xcb_res_client_id_value_value_length(it.data) >= 1) {
        pid = static_cast<long>(*xcb_res_client_id_value_value(it.data));
      }
    }
    std::free(reply);
    return pid;
  }

  std::vector<WindowFacts> read_facts(const std::vector<Window>& windows, unsigned parts) {
    struct Cookies {
      xcb_get_window_attributes_cookie_t attributes{};
      xcb_get_geometry_cookie_t geometry{};
      xcb_translate_coordinates_cookie_t translate{};
      xcb_get_property_cookie_t extents{}, state{}, net_state{}, transient{}, net_name{}, name{}, klass{},
          pid{}, hints{};
      xcb_res_query_client_ids_cookie_t client_ids{};
    };
    constexpr std::uint32_t LIST = 4096;      // longs: generous for any list property
    constexpr std::uint32_t TEXT = 1u << 14;  // longs: 64 KiB of text
    std::vector<Cookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const auto w = static_cast<xcb_window_t>(windows[i]);
      Cookies& c = cookies[i];
      if (parts & WindowFacts::ATTRIBUTES) c.attributes = xcb_get_window_attributes(xcb, w);
      if (parts & WindowFacts::FRAME) {
        c.geometry = xcb_get_geometry(xcb, w);
        c.translate = xcb_translate_coordinates(xcb, w, static_cast<xcb_window_t>(root), 0, 0);
        c.extents = ask_property(w, net_frame_extents, XA_CARDINAL, 4);
      }
      if (parts & WindowFacts::STATE) {
        c.state = ask_property(w, wm_state, wm_state, 2);
        c.net_state = ask_property(w, net_wm_state, XA_ATOM, LIST);
      }
      if (parts & WindowFacts::OWNER) c.transient = ask_property(w, XA_WM_TRANSIENT_FOR, XA_WINDOW, 1);
      if (parts & WindowFacts::TITLE) {
        c.net_name = ask_property(w, net_wm_name, utf8_string, TEXT);
        c.name = ask_property(w, XA_WM_NAME, AnyPropertyType, TEXT);
      }
      if (parts & WindowFacts::CLASS) c.klass = ask_property(w, XA_WM_CLASS, XA_STRING, TEXT);
      if (parts & WindowFacts::PID) {
        c.pid = ask_property(w, net_wm_pid, XA_CARDINAL, 1);
        if (has_client_ids) {
          const xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
          c.client_ids = xcb_res_query_client_ids(xcb, 1, &spec);
        }
      }
      if (parts & WindowFacts::HINTS) c.hints = ask_property(w, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 18);
    }

    std::vector<WindowFacts> out(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      Cookies& c = cookies[i];
      WindowFacts& f = out[i];
      if (parts & WindowFacts::ATTRIBUTES) {
        xcb_generic_error_t* error = nullptr;
        if (auto* reply = xcb_get_window_attributes_reply(xcb, c.attributes, &error)) {
          f.exists = true;
          f.mapped = reply->map_state != XCB_MAP_STATE_UNMAPPED;
          std::free(reply);
        }
        std::free(error);
      }
      if (parts & WindowFacts::FRAME) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(xcb, c.geometry, &error);
        std::free(error);
        error = nullptr;
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(xcb, c.translate, &error);
        std::free(error);
        const auto e = longs_of(take_property(c.extents), XA_CARDINAL);
        if (e.size() >= 4) {
          f.extents = {static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]),
                       static_cast<int>(e[3])};
        }
        if (geometry != nullptr && at != nullptr) {
          f.exists = true;
          const int bw = geometry->border_width;
          const int x = at->dst_x;
          const int y = at->dst_y;
          f.frame =
              Rect{x - bw - f.extents.left, y - bw - f.extents.top,
                   x + geometry->width + bw + f.extents.right, y + geometry->height + bw + f.extents.bottom};
        }
        std::free(geometry);
        std::free(at);
      }
      if (parts & WindowFacts::STATE) {
        const auto state = longs_of(take_property(c.state), wm_state);
        if (!state.empty()) f.wm_state = state[0];
        f.net_state = longs_of(take_property(c.net_state), XA_ATOM);
      }
      if (parts & WindowFacts::OWNER) {
        const auto owner = longs_of(take_property(c.transient), XA_WINDOW);
        if (!owner.empty()) f.transient_for = owner[0];
      }
      if (parts & WindowFacts::TITLE) {
        PropertyReply net = take_property(c.net_name);
        if (net.format == 8 && net.type == utf8_string) f.net_name = std::move(net.bytes);
        PropertyReply name = take_property(c.name);
        if (name.format == 8 && name.present) {
          f.wm_name = std::move(name.bytes);
          f.wm_name_type = name.type;
        }
      }
      if (parts & WindowFacts::CLASS) {
        PropertyReply klass = take_property(c.klass);
        if (klass.format == 8 && klass.type == XA_STRING) f.wm_class = std::move(klass.bytes);
      }
      if (parts & WindowFacts::PID) {
        const auto pid = longs_of(take_property(c.pid), XA_CARDINAL);
        if (!pid.empty()) f.claimed_pid = pid[0];
        if (has_client_ids) f.pid = client_pid(c.client_ids);
      }
      if (parts & WindowFacts::HINTS) {
        // XSizeHints on the wire: flags first, win_gravity last of 18 items.
        const auto hints = longs_of(take_property(c.hints), XA_WM_SIZE_HINTS);
        if (hints.size() >= 18 && (hints[0] & PWinGravity) != 0) f.gravity = static_cast<int>(hints[17]);
        f.size_hints = size_hints_from(hints);
      }
    }
    return out;
  }

  // One window's facts: from the survey's reading when it has the window, else read now.
  WindowFacts facts(Window w, unsigned parts) {
    if (survey_depth > 0) {
      if (const auto found = surveyed.find(w); found != surveyed.end()) return found->second;
    }
    return read_facts({w}, parts).front();
  }

  std::vector<long> long_property(Window w, Atom property, Atom type) {
    return longs_of(take_property(ask_property(w, property, type, 4096)), type);
  }

  std::vector<long> workarea() {
    if (survey_depth > 0 && surveyed_workarea) return *surveyed_workarea;
    auto area = long_property(root, net_workarea, XA_CARDINAL);
    if (survey_depth > 0) surveyed_workarea = area;
    return area;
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
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
  }

  bool has_state(const WindowFacts& f, Atom state) const {
    return std::find(f.net_state.begin(), f.net_state.end(), static_cast<long>(state)) != f.net_state.end();
  }
  bool iconic(const WindowFacts& f) const {
    return f.wm_state == IconicState || has_state(f, net_wm_state_hidden);
  }
  bool maximized(const WindowFacts& f) const {
    return has_state(f, net_wm_state_max_vert) && has_state(f, net_wm_state_max_horz);
  }
  bool fullscreen(const WindowFacts& f) const { return has_state(f, net_wm_state_fullscreen); }
  bool modal(const WindowFacts& f) const { return has_state(f, net_wm_state_modal); }
  bool iconic(Window w) { return iconic(facts(w, WindowFacts::STATE)); }

  std::string title(const WindowFacts& f) {
    if (f.net_name) return *f.net_name;
    if (!f.wm_name) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(f.wm_name->data());
    if (f.wm_name_type == XA_STRING) return latin1_to_utf8(bytes, f.wm_name->size());
    if (f.wm_name_type == utf8_string) return *f.wm_name;
    // Compound text and the like: let Xlib convert it.
    std::string text = *f.wm_name;
    XTextProperty property{reinterpret_cast<unsigned char*>(text.data()), f.wm_name_type, 8, text.size()};
    std::string out;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(dpy, &property, &list, &count) >= Success && list != nullptr) {
      if (count > 0 && list[0] != nullptr) out = list[0];
      XFreeStringList(list);
    }
    return out;
  }

  // Waits for the window manager to act on the watched windows: their structure and property changes
  // are selected while waiting, so each change wakes the wait at once instead of at the next poll.
  template <class Predicate>
  bool wait_until(Window w, Predicate done) {
    return wait_until(std::vector<Window>{w}, done);
  }

  template <class Predicate>
  bool wait_until(const std::vector<Window>& watched, Predicate done) {
    for (const Window w : watched) XSelectInput(dpy, w, StructureNotifyMask | PropertyChangeMask);
    const auto deadline = Clock::now() + STATE_WAIT;
    bool met = false;
    XFlush(dpy);
    while (true) {
      // No XSync needed: `done` reads through XCB on this same connection, and the server answers a
      // read only after carrying out every request sent before it. A change made before the events
      // were selected shows in that first read; any later one wakes the wait.
      discard_events();
      if (done()) {
        met = true;
        break;
      }
      if (Clock::now() >= deadline) break;
      wait_for_event(STATE_POLL);
    }
    for (const Window w : watched) XSelectInput(dpy, w, NoEventMask);
    XFlush(dpy);
    discard_events();
    return met;
  }

  // Nobody reads this connection's events but the waits above: they only say that something changed,
  // and whether the window manager has answered a configure request (see set_window_pos).
  bool configure_seen = false;
  void discard_events() {
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type == ConfigureNotify) configure_seen = true;
    }
  }

  void wait_for_event(std::chrono::milliseconds limit) {
    if (XPending(dpy) > 0) return;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(limit.count()));
  }

  // The window manager publishes a new state before it has finished moving the frame: wait until the
  // geometry has stopped changing for a while.
  void wait_geometry_stable(Window w) {
    std::optional<Rect> last = facts(w, WindowFacts::FRAME).frame;
    auto since = Clock::now();
    wait_until(w, [&] {
      const auto now = facts(w, WindowFacts::FRAME).frame;
      if (now != last) {
        last = now;
        since = Clock::now();
      }
      return !now || Clock::now() - since >= GEOMETRY_STABLE;
    });
  }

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

std::unique_ptr<X11Desktop> X11Desktop::connect(const char* display_name) {
  install_error_handler();
  Display* dpy = XOpenDisplay(display_name);
  if (dpy == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->dpy = dpy;
  impl->xcb = XGetXCBConnection(dpy);
  impl->screen = DefaultScreen(dpy);
  impl->display_name = DisplayString(dpy);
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
  impl->net_wm_state_fullscreen = impl->atom("_NET_WM_STATE_FULLSCREEN");
  impl->net_wm_state_modal = impl->atom("_NET_WM_STATE_MODAL");
  impl->net_frame_extents = impl->atom("_NET_FRAME_EXTENTS");
  impl->net_moveresize_window = impl->atom("_NET_MOVERESIZE_WINDOW");
  impl->net_active_window = impl->atom("_NET_ACTIVE_WINDOW");
  impl->net_close_window = impl->atom("_NET_CLOSE_WINDOW");
  impl->net_workarea = impl->atom("_NET_WORKAREA");
  impl->net_supporting_wm_check = impl->atom("_NET_SUPPORTING_WM_CHECK");
  // Asking an extension the server lacks would close the connection: ask only where it is known.
  if (impl->xcb != nullptr) {
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(impl->xcb, &xcb_res_id);
    if (res != nullptr && res->present) {
      xcb_res_query_version_reply_t* version =
          xcb_res_query_version_reply(impl->xcb, xcb_res_query_version(impl->xcb, 1, 2), nullptr);
      if (version != nullptr) {
        impl->has_client_ids =
            version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2);
        std::free(version);
      }
    }
  }
  // Without an EWMH window manager there is no client list to work from.
  if (impl->xcb == nullptr ||
      impl->long_property(impl->root, impl->net_supporting_wm_check, XA_WINDOW).empty()) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(impl)));
}

std::vector<WindowHandle> X11Desktop::top_level_windows() {
  // _NET_CLIENT_LIST is in mapping order, oldest first, which stays put while windows are raised and
  // lowered (the stacking list would not).
  std::vector<WindowHandle> out;
  std::vector<Window> windows;
  for (const long w : impl_->long_property(impl_->root, impl_->net_client_list, XA_WINDOW)) {
    out.push_back(static_cast<WindowHandle>(static_cast<unsigned long>(w)));
    windows.push_back(static_cast<Window>(w));
  }
  if (impl_->survey_depth > 0) {
    impl_->forget_survey();
    auto facts = impl_->read_facts(windows, WindowFacts::ALL);
    for (std::size_t i = 0; i < windows.size(); ++i) impl_->surveyed.emplace(windows[i], std::move(facts[i]));
  }
  return out;
}

bool X11Desktop::watch_window_changes() {
  if (!impl_->watch) impl_->watch = X11WindowWatch::start(impl_->display_name);
  return impl_->watch != nullptr;
}

std::optional<std::chrono::steady_clock::time_point> X11Desktop::last_window_change(
    const std::vector<WindowHandle>& windows) {
  if (!impl_->watch) return std::nullopt;
  std::vector<std::uint32_t> ids;
  ids.reserve(windows.size());
  for (const WindowHandle w : windows) ids.push_back(static_cast<std::uint32_t>(w));
  return impl_->watch->last_change(ids);
}

void X11Desktop::begin_window_survey() { ++impl_->survey_depth; }

void X11Desktop::end_window_survey() {
  if (impl_->survey_depth > 0 && --impl_->survey_depth == 0) impl_->forget_survey();
}

bool X11Desktop::is_visible(WindowHandle window) {
  const WindowFacts f = impl_->facts(window, WindowFacts::ATTRIBUTES | WindowFacts::STATE);
  return f.exists && (f.mapped || impl_->iconic(f));
}

bool X11Desktop::has_owner(WindowHandle window) {
  return impl_->facts(window, WindowFacts::OWNER).transient_for.value_or(0) != 0;
}

std::optional<WindowHandle> X11Desktop::owner(WindowHandle window) {
  const long owner = impl_->facts(window, WindowFacts::OWNER).transient_for.value_or(0);
  if (owner == 0) return std::nullopt;
  return static_cast<WindowHandle>(static_cast<unsigned long>(owner));
}

bool X11Desktop::is_modal(WindowHandle window) {
  return impl_->modal(impl_->facts(window, WindowFacts::STATE));
}

std::string X11Desktop::window_text(WindowHandle window) {
  return impl_->title(impl_->facts(window, WindowFacts::TITLE));
}

std::optional<std::string> X11Desktop::class_name(WindowHandle window) {
  const auto raw = impl_->facts(window, WindowFacts::CLASS).wm_class;
  if (!raw) return std::nullopt;
  // "instance\0class\0": either part may be missing.
  const std::size_t split = raw->find('\0');
  const std::string instance = raw->substr(0, split);
  std::string klass = split == std::string::npos ? std::string() : raw->substr(split + 1);
  if (const std::size_t end = klass.find('\0'); end != std::string::npos) klass.resize(end);
  return instance + "." + klass;
}

std::optional<ProcessId> X11Desktop::window_process(WindowHandle window) {
  // The server's answer first: a sandboxed application (Flatpak, Snap) puts the pid from its own
  // namespace in _NET_WM_PID, which names some other process here or none. What a client says of itself
  // is used only where the server cannot tell (a client connected over the network).
  const WindowFacts f = impl_->facts(window, WindowFacts::PID);
  if (f.pid > 0) return static_cast<ProcessId>(f.pid);
  if (f.claimed_pid > 0) return static_cast<ProcessId>(f.claimed_pid);
  return std::nullopt;
}

std::optional<Placement> X11Desktop::placement(WindowHandle window) {
  const WindowFacts f = impl_->facts(window, WindowFacts::FRAME | WindowFacts::STATE);
  if (!f.frame) return std::nullopt;
  Placement p;
  p.normal = *f.frame;
  if (impl_->iconic(f)) {
    p.state = WindowState::minimized;
  } else if (impl_->maximized(f)) {
    p.state = WindowState::maximized;
  } else {
    p.state = WindowState::normal;
  }
  return p;
}

std::optional<Rect> X11Desktop::window_rect(WindowHandle window) {
  return impl_->facts(window, WindowFacts::FRAME).frame;
}

std::optional<MonitorInfo> X11Desktop::monitor(WindowHandle) {
  MonitorInfo info;
  info.device_name = DisplayString(impl_->dpy);
  info.monitor =
      Rect{0, 0, DisplayWidth(impl_->dpy, impl_->screen), DisplayHeight(impl_->dpy, impl_->screen)};
  const auto area = impl_->workarea();
  info.work = area.size() >= 4
                  ? Rect{static_cast<int>(area[0]), static_cast<int>(area[1]),
                         static_cast<int>(area[0] + area[2]), static_cast<int>(area[1] + area[3])}
                  : info.monitor;
  return info;
}

std::optional<int> X11Desktop::dpi(WindowHandle) { return std::nullopt; }

std::vector<MonitorInfo> X11Desktop::monitors() {
  // The screen as one monitor, with the work area the window manager publishes. (With several monitors
  // the work area spans them all: a place in a gap between them still counts as on screen.)
  if (auto one = monitor(0)) return {*one};
  return {};
}

void X11Desktop::show_window(WindowHandle window, ShowCommand command) {
  impl_->forget_survey();
  const WindowFacts before = impl_->facts(window, WindowFacts::ATTRIBUTES | WindowFacts::STATE);
  if (!before.exists) throw DesktopError("the window no longer exists");
  const auto state_now = [&] { return impl_->facts(window, WindowFacts::STATE); };
  switch (command) {
    case ShowCommand::minimize:
      XIconifyWindow(impl_->dpy, window, impl_->screen);
      XFlush(impl_->dpy);
      if (!impl_->wait_until(window, [&] { return impl_->iconic(state_now()); })) {
        throw DesktopError("the window manager did not minimise the window");
      }
      return;
    case ShowCommand::maximize:
      if (impl_->iconic(before)) impl_->activate(window);
      impl_->set_state(window, NET_WM_STATE_ADD, impl_->net_wm_state_max_vert, impl_->net_wm_state_max_horz);
      if (!impl_->wait_until(window, [&] {
            const WindowFacts f = state_now();
            return impl_->maximized(f) && !impl_->iconic(f);
          })) {
        throw DesktopError("the window manager did not maximise the window");
      }
      impl_->wait_geometry_stable(window);
      return;
    case ShowCommand::restore:
    case ShowCommand::show_normal: {
      const bool was_maximized = impl_->maximized(before);
      const bool was_iconic = impl_->iconic(before);
      // A fullscreen window takes no place of its own until it leaves fullscreen.
      const bool was_fullscreen = impl_->fullscreen(before);
      // Restoring a window that is already in its normal state changes nothing (and does not raise it).
      if (command == ShowCommand::restore && !was_maximized && !was_iconic && !was_fullscreen) return;
      if (was_fullscreen) impl_->set_state(window, NET_WM_STATE_REMOVE, impl_->net_wm_state_fullscreen);
      if (was_maximized) {
        impl_->set_state(window, NET_WM_STATE_REMOVE, impl_->net_wm_state_max_vert,
                         impl_->net_wm_state_max_horz);
      }
      impl_->activate(window);  // de-iconifies, raises and focuses
      // Activating a window in its normal state changes neither state: nothing to wait for.
      if (!was_maximized && !was_iconic && !was_fullscreen) return;
      if (!impl_->wait_until(window, [&] {
            const WindowFacts f = state_now();
            return !impl_->maximized(f) && !impl_->iconic(f) && !impl_->fullscreen(f);
          })) {
        throw DesktopError("the window manager did not restore the window");
      }
      impl_->wait_geometry_stable(window);
      return;
    }
  }
}

void X11Desktop::set_window_pos(WindowHandle window, int x, int y, int width, int height) {
  impl_->forget_survey();
  const WindowFacts f = impl_->facts(window, WindowFacts::FRAME | WindowFacts::HINTS);
  if (!f.exists) throw DesktopError("the window no longer exists");
  const FrameExtents& e = f.extents;
  const Rect frame{x, y, x + width, y + height};
  const int client_width = std::max(1, width - e.left - e.right);
  const int client_height = std::max(1, height - e.top - e.bottom);
  const ClientPosition pos = client_position_for_frame(f.gravity, frame, e, client_width, client_height);
  // Gravity 0 in the message: the window manager applies the window's own gravity, which is what the
  // position was computed for. (Sending an explicit gravity confuses some managers after a maximise.)
  const long flags = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (SOURCE_PAGER << 12);
  // Listen before asking, so the window manager's answer cannot slip by.
  XSelectInput(impl_->dpy, window, StructureNotifyMask | PropertyChangeMask);
  impl_->discard_events();
  impl_->configure_seen = false;
  impl_->send_root_message(window, impl_->net_moveresize_window, flags, pos.x, pos.y, client_width,
                           client_height);
  // The frame is in place once it is where asked, at the size asked or at one the client's hints allow
  // (a terminal steps by character cells). Failing that, the window manager's answer ends the wait: a
  // ConfigureNotify after the request, with the frame settled since, is all that will happen.
  const auto in_place = [&](const Rect& now) {
    const FrameExtents& ne = impl_->facts(window, WindowFacts::FRAME).extents;
    return std::abs(now.left - frame.left) <= PLACE_SLACK && std::abs(now.top - frame.top) <= PLACE_SLACK &&
           size_within_hints(f.size_hints, client_width, client_height,
                             now.right - now.left - ne.left - ne.right,
                             now.bottom - now.top - ne.top - ne.bottom, PLACE_SLACK);
  };
  std::optional<Rect> last = f.frame;
  auto since = Clock::now();
  impl_->wait_until(window, [&] {
    const auto now = impl_->facts(window, WindowFacts::FRAME).frame;
    if (!now || in_place(*now)) return true;
    if (now != last) {
      last = now;
      since = Clock::now();
    }
    return impl_->configure_seen && Clock::now() - since >= GEOMETRY_STABLE;
  });
  const auto now = impl_->facts(window, WindowFacts::FRAME).frame;
  if (!now) throw DesktopError("the window no longer exists");
  if (!in_place(*now)) {
    const auto text = [](const Rect& r) {
      return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
             std::to_string(r.left) + "+" + std::to_string(r.top);
    };
    throw DesktopError("the window manager left the window at " + text(*now) + " instead of " + text(frame));
  }
}

bool X11Desktop::request_close(WindowHandle window) {
  impl_->forget_survey();
  if (!impl_->facts(window, WindowFacts::ATTRIBUTES).exists) return false;
  impl_->send_root_message(window, impl_->net_close_window, CurrentTime, SOURCE_PAGER);
  return true;
}

void X11Desktop::bring_to_front(WindowHandle window) {
  impl_->forget_survey();
  if (!impl_->facts(window, WindowFacts::ATTRIBUTES).exists)
    throw DesktopError("the window no longer exists");
  impl_->activate(window);
  XFlush(impl_->dpy);
}

std::vector<ProcessInfo> X11Desktop::processes() { return read_proc_processes("/proc"); }

std::optional<ProcessInfo> X11Desktop::process_info(ProcessId pid) {
  const auto read = [pid]() -> std::optional<ProcessInfo> {
    if (!proc_process_alive("/proc", pid)) return std::nullopt;
    return read_proc_process("/proc", pid);
  };
  if (impl_->survey_depth == 0) return read();
  auto [entry, added] = impl_->surveyed_processes.try_emplace(pid);
  if (added) entry->second = read();
  return entry->second;
}

bool X11Desktop::process_exists(ProcessId pid) { return proc_process_alive("/proc", pid); }

bool X11Desktop::terminate_process(ProcessId pid, Termination how) {
  if (pid == 0 || pid == static_cast<ProcessId>(getpid())) return false;
  return kill(static_cast<pid_t>(pid), how == Termination::force ? SIGKILL : SIGTERM) == 0;
}

ProcessId X11Desktop::own_process_id() { return static_cast<ProcessId>(getpid()); }

std::chrono::steady_clock::time_point X11Desktop::now() { return Clock::now(); }

void X11Desktop::sleep_for(std::chrono::milliseconds duration) {
  XFlush(impl_->dpy);
  std::this_thread::sleep_for(duration);
}

bool X11Desktop::iconify_all_other_windows() {
  const ProcessId self = own_process_id();
  std::vector<WindowHandle> asked;
  {
    const WindowSurvey survey(*this);
    for (const WindowHandle w : top_level_windows()) {
      if (window_process(w) == self || !is_visible(w) || impl_->iconic(w)) continue;
      asked.push_back(w);
    }
  }
  for (const WindowHandle w : asked) XIconifyWindow(impl_->dpy, w, impl_->screen);
  XFlush(impl_->dpy);
  // Our own windows appear next; let the window manager finish first.
  const std::vector<Window> watched(asked.begin(), asked.end());
  impl_->wait_until(watched, [&] {
    const auto now = impl_->read_facts(watched, WindowFacts::ATTRIBUTES | WindowFacts::STATE);
    return std::all_of(now.begin(), now.end(),
                       [&](const WindowFacts& f) { return !f.exists || impl_->iconic(f); });
  });
  return !asked.empty();
}

std::optional<WindowHandle> X11Desktop::active_window() {
  const auto active = impl_->long_property(impl_->root, impl_->net_active_window, XA_WINDOW);
  if (active.empty() || active.front() == 0) return std::nullopt;
  return static_cast<WindowHandle>(static_cast<unsigned long>(active.front()));
}

FrameExtents X11Desktop::frame_extents(WindowHandle window) {
  return impl_->facts(window, WindowFacts::FRAME).extents;
}

}  // namespace lumetto::desktop
