#include "window_management/desktop/x11/x11_window_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace lumetto::desktop {

namespace {

using WatchClock = X11WindowWatch::Clock;

// What the watch knows of one listed client.
struct WatchedClient {
  std::uint32_t pid = 0;  // _NET_WM_PID, 0 when the client does not set it
  WatchClock::time_point changed;
};

xcb_atom_t watch_atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// The 32-bit items of a property, empty when it is missing.
std::vector<std::uint32_t> watch_cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type) {
  std::vector<std::uint32_t> items;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1 << 16), nullptr);
  if (reply == nullptr) return items;
  if (reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    items.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}

}  // namespace

struct X11WindowWatch::State {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t client_list = XCB_ATOM_NONE;
  xcb_atom_t net_wm_name = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state = XCB_ATOM_NONE;
  xcb_atom_t wm_state = XCB_ATOM_NONE;
  xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
  int wake = -1;  // an eventfd that ends the thread
  std::thread thread;

  mutable std::mutex mutex;
  std::map<std::uint32_t, WatchedClient> clients;
  std::map<std::uint32_t, WatchClock::time_point> process_lost_window;  // by pid

  // Runs on the watch's thread only, as everything below.
  void run() {
    const std::uint32_t root_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &root_mask);
    read_client_list();
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        handle(event);
        std::free(event);
      }
      if (xcb_connection_has_error(connection) != 0) return;
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) return;
    }
  }

  void touch(std::uint32_t window) {
    const std::lock_guard lock(mutex);
    if (const auto found = clients.find(window); found != clients.end()) found->second.changed = WatchClock::now();
  }

  void handle(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root) {
          if (e->atom == client_list) read_client_list();
        } else if (e->atom == XCB_ATOM_WM_NAME || e->atom == net_wm_name || e->atom == net_wm_state ||
                   e->atom == wm_state) {
          touch(e->window);
        }
        break;
      }
      case XCB_MAP_NOTIFY:
        touch(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
        break;
      case XCB_UNMAP_NOTIFY:
        touch(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
        break;
      case XCB_CONFIGURE_NOTIFY:
        touch(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
        break;
      default:
        break;  // destroyed windows leave the client list, which says so
    }
  }

  // Follows the client list: a new client is watched from now on, one that left it marks its process
  // as having lost a window.
  void read_client_list() {
    const std::vector<std::uint32_t> listed = watch_cardinals(connection, root, client_list, XCB_ATOM_WINDOW);
    const std::set<std::uint32_t> now_listed(listed.begin(), listed.end());
    std::vector<std::uint32_t> added;
    {
      const std::lock_guard lock(mutex);
      for (const std::uint32_t w : now_listed) {
        if (!clients.contains(w)) added.push_back(w);
      }
      const auto now = WatchClock::now();
      for (auto it = clients.begin(); it != clients.end();) {
        if (now_listed.contains(it->first)) {
          ++it;
          continue;
        }
        process_lost_window[it->second.pid] = now;
        it = clients.erase(it);
      }
    }
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const std::uint32_t w : added) xcb_change_window_attributes(connection, w, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    for (const std::uint32_t w : added) {
      // Changes from here on arrive as events; the pid is read once.
      const std::vector<std::uint32_t> pid = watch_cardinals(connection, w, net_wm_pid, XCB_ATOM_CARDINAL);
      const std::lock_guard lock(mutex);
      clients[w] = WatchedClient{pid.empty() ? 0 : pid.front(), WatchClock::now()};
    }
  }
};

X11WindowWatch::X11WindowWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<X11WindowWatch> X11WindowWatch::start(const std::string& display_name) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(display_name.empty() ? nullptr : display_name.c_str(), &screen_number);
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (screens.rem == 0 || wake < 0) {
    if (wake >= 0) ::close(wake);
    xcb_disconnect(connection);
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->connection = connection;
  state->root = screens.data->root;
  state->wake = wake;
  state->client_list = watch_atom(connection, "_NET_CLIENT_LIST");
  state->net_wm_name = watch_atom(connection, "_NET_WM_NAME");
  state->net_wm_state = watch_atom(connection, "_NET_WM_STATE");
  state->wm_state = watch_atom(connection, "WM_STATE");
  state->net_wm_pid = watch_atom(connection, "_NET_WM_PID");
  State* running = state.get();
  state->thread = std::thread([running] { running->run(); });
  return std::unique_ptr<X11WindowWatch>(new X11WindowWatch(std::move(state)));
}

X11WindowWatch::~X11WindowWatch() {
  const std::uint64_t one = 1;
  // An eventfd takes a write until its counter is full, which one write a watch cannot reach.
  [[maybe_unused]] const ssize_t written = ::write(state_->wake, &one, sizeof one);
  state_->thread.join();
  xcb_disconnect(state_->connection);
  ::close(state_->wake);
}

X11WindowWatch::Clock::time_point X11WindowWatch::last_change(const std::vector<std::uint32_t>& windows) const {
  const auto now = Clock::now();
  const std::lock_guard lock(state_->mutex);
  std::optional<Clock::time_point> latest;
  for (const std::uint32_t w : windows) {
    const auto found = state_->clients.find(w);
    if (found == state_->clients.end()) return now;
    latest = std::max(latest.value_or(found->second.changed), found->second.changed);
    if (const auto lost = state_->process_lost_window.find(found->second.pid);
        found->second.pid != 0 && lost != state_->process_lost_window.end())
      latest = std::max(*latest, lost->second);
  }
  return latest.value_or(now);
}

}  // namespace lumetto::desktop
