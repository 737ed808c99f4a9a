#pragma once

// What a test on the X11 display reads off the screen the way a user sees it: which windows lie above
// which, a window found by its title at any depth, whether a window is minimised, frame errors, and
// screenshots of the whole screen. Each question opens its own connection, so the answers never depend
// on what the code under test has cached.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/wait_for.h"
#include "window_management/desktop/desktop_seam.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#ifdef LUMETTO_TEST_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace lumetto::testing {

inline int frame_error(const desktop::Rect& a, const desktop::Rect& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                   std::abs(a.bottom - b.bottom)});
}

inline std::string rect_text(const desktop::Rect& r) {
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
         std::to_string(r.left) + "+" + std::to_string(r.top);
}

// The windows directly under the root, bottom to top: frames of managed windows, and windows the window
// manager does not frame.
inline std::vector<unsigned long> root_stacking() {
  std::vector<unsigned long> order;
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return order;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) order.push_back(children[i]);
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(dpy);
  return order;
}

// The child of the root that holds `window` (its frame, for a managed window).
inline unsigned long top_level_of(unsigned long window) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 0;
  const Window root = DefaultRootWindow(dpy);
  Window current = window;
  for (;;) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, current, &root_return, &parent, &children, &count) == 0) {
      current = 0;
      break;
    }
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    current = parent;
  }
  XCloseDisplay(dpy);
  return current;
}

// Where `window` lies in the root's stacking (higher is above); -1 when it is not on screen.
inline long stacking_position(unsigned long window) {
  const auto order = root_stacking();
  const auto found = std::find(order.begin(), order.end(), top_level_of(window));
  return found == order.end() ? -1 : static_cast<long>(found - order.begin());
}

// The first viewable window, at any depth, whose name (_NET_WM_NAME) starts with `prefix`; 0 when none.
inline unsigned long window_titled(const std::string& prefix) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 0;
  unsigned long found = 0;
  const std::function<void(Window)> visit = [&](Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long length = 0, after = 0;
    unsigned char* name = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &length, &after, &name) == Success &&
        name != nullptr) {
      XWindowAttributes attributes{};
      if (std::string(reinterpret_cast<char*>(name), length).starts_with(prefix) &&
          XGetWindowAttributes(dpy, w, &attributes) != 0 && attributes.map_state == IsViewable)
        found = w;
      XFree(name);
    }
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (found == 0 && XQueryTree(dpy, w, &root_return, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count && found == 0; ++i) visit(children[i]);
      if (children != nullptr) XFree(children);
    }
  };
  visit(DefaultRootWindow(dpy));
  XCloseDisplay(dpy);
  return found;
}

// Whether the user sees `window` at all: viewable, and not iconic (ICCCM WM_STATE).
inline bool window_shown(unsigned long window) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return false;
  XWindowAttributes attributes{};
  bool shown = XGetWindowAttributes(dpy, static_cast<Window>(window), &attributes) != 0 &&
               attributes.map_state == IsViewable;
  const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (shown && XGetWindowProperty(dpy, static_cast<Window>(window), wm_state, 0, 2, False, wm_state, &type,
                                  &format, &count, &after, &data) == Success &&
      data != nullptr) {
    constexpr long ICONIC = 3;
    if (count >= 1 && format == 32 && reinterpret_cast<long*>(data)[0] == ICONIC) shown = false;
    XFree(data);
  }
  XCloseDisplay(dpy);
  return shown;
}

// Puts the pointer at (x, y) of the screen, where a user's hand leaves it after a click.
inline void move_pointer(int x, int y) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return;
  XWarpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, x, y);
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

#ifdef LUMETTO_TEST_XTEST
// A left click at (x, y) through the X server, as the mouse makes it: the pointer moves there, the
// window under it gets the press and release (and the focus the window manager gives on a click), and
// the pointer stays there. Needs the XTEST extension (Xvfb has it) and Xtst linked.
inline void click_at(int x, int y) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return;
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  XTestFakeButtonEvent(dpy, 1, True, 20);
  XTestFakeButtonEvent(dpy, 1, False, 60);
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

// A key typed through the X server, as the keyboard (or a pedal that acts as one) types it: the
// modifier keys named (XK_Control_L, ...) go down, the key is pressed and let go, the modifiers come
// up. It goes where the X server sends it: to the window with the focus, or to a client that grabbed
// the combination. False when the keyboard map has no such key.
inline bool type_key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {}) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return false;
  const KeyCode code = XKeysymToKeycode(dpy, static_cast<KeySym>(keysym));
  if (code == 0) {
    XCloseDisplay(dpy);
    return false;
  }
  std::vector<KeyCode> held;
  for (const unsigned long modifier : modifiers) held.push_back(XKeysymToKeycode(dpy, static_cast<KeySym>(modifier)));
  for (const KeyCode m : held) XTestFakeKeyEvent(dpy, m, True, 0);
  XTestFakeKeyEvent(dpy, code, True, 10);
  XTestFakeKeyEvent(dpy, code, False, 40);
  for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(dpy, *m, False, 10);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return true;
}

// The top-level window (frame) that has the keyboard focus now.
inline unsigned long focused_top_level() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  XCloseDisplay(dpy);
  return focus <= 1 ? 0 : top_level_of(focus);  // None and PointerRoot are no window
}

// One press and release of the key named `keysym` ("Return", "Escape"), as type_key types it.
inline void press_key(const char* keysym) { type_key(XStringToKeysym(keysym)); }
#endif

// A picture of the whole screen as `folder`/`name`.png, when a folder is given.
inline void save_screen(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QTest::qWait(300);
  QProcess::execute(QStringLiteral("import"), {"-window", "root", folder + "/" + name + ".png"});
}

}  // namespace lumetto::testing
