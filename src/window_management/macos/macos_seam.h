#pragma once

// Everything the macOS window routines ask of the system: NSWorkspace's running applications, the
// accessibility trust test, and the Accessibility attribute calls on other applications' windows. The
// calls mirror the Core Foundation ones one for one, with references passed as opaque numbers, so that
// who releases what is decided by the portable routines (and checked by the tests' fake) while the
// Objective-C++ side stays a thin translation. Qt-free; strings are UTF-8. AppleScript and `defaults`
// do not pass through here: they are external commands (core/commands.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetto::macos {

// A Core Foundation object (AXUIElementRef, CFArrayRef, CFStringRef, AXValueRef) as the routines hold it;
// 0 is "none".
using CFRef = std::uintptr_t;

// kAXErrorSuccess; every other Accessibility result is a failure.
inline constexpr int AX_ERROR_SUCCESS = 0;

// The Accessibility attributes the routines read (all four) and write (the last two).
inline constexpr const char* AX_WINDOWS = "AXWindows";
inline constexpr const char* AX_TITLE = "AXTitle";
inline constexpr const char* AX_POSITION = "AXPosition";
inline constexpr const char* AX_SIZE = "AXSize";

// How long one Accessibility call waits for an application before giving up. The system's own default
// is about six seconds, which a hung application would cost on every attribute of every window.
inline constexpr float AX_MESSAGING_TIMEOUT_SECONDS = 1.0f;

// NSApplicationActivationPolicyRegular: an ordinary application with a Dock icon.
inline constexpr long ACTIVATION_POLICY_REGULAR = 0;

struct RunningApplication {
  std::optional<std::string> localized_name;  // absent when the application reports none
  int pid = 0;
  long activation_policy = ACTIVATION_POLICY_REGULAR;
};

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

// The system refused a call in a way the routines cannot read as an answer (the workspace is not
// reachable, a selector is missing).
class MacOSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MacOSSeam {
 public:
  virtual ~MacOSSeam() = default;

  // --- NSWorkspace and the process ---
  // Every running application in the workspace's order, whatever its activation policy. Throws
  // MacOSError when the list cannot be read.
  virtual std::vector<RunningApplication> running_applications() = 0;
  // AXIsProcessTrustedWithOptions with no options.
  virtual bool is_process_trusted() = 0;
  // The name System Events lists Lumetto's own process under.
  virtual std::string own_process_name() = 0;

  // --- references the caller owns (Create and Copy rule): each is handed back to release() once ---
  // AXUIElementCreateApplication; 0 when there is none.
  virtual CFRef create_application_element(int pid) = 0;
  // AXUIElementCopyAttributeValue. Returns the Accessibility error code; on success `value` holds the
  // copied object (possibly 0), otherwise it is left 0.
  virtual int copy_attribute_value(CFRef element, const char* attribute, CFRef* value) = 0;
  // AXValueCreate of a point (kAXValueCGPointType) or a size (kAXValueCGSizeType); 0 on failure.
  virtual CFRef create_point_value(Point point) = 0;
  virtual CFRef create_size_value(Size size) = 0;
  virtual void release(CFRef object) = 0;

  // --- reading and writing (Get rule: nothing here hands out a reference to release) ---
  // AXUIElementSetMessagingTimeout: how long calls on this one element wait for its application (it
  // does not carry over to the element's windows). The Accessibility error code.
  virtual int set_messaging_timeout(CFRef element, float seconds) = 0;
  // AXUIElementSetAttributeValue; the Accessibility error code.
  virtual int set_attribute_value(CFRef element, const char* attribute, CFRef value) = 0;
  // CFArrayGetCount; absent when the object is not an array.
  virtual std::optional<std::size_t> array_count(CFRef array) = 0;
  // CFArrayGetValueAtIndex: valid while the array lives; 0 when the slot holds nothing.
  virtual CFRef array_value_at(CFRef array, std::size_t index) = 0;
  // CFStringGetCString in UTF-8 into `buffer` of `capacity` bytes. False when the object is not a string
  // or its text does not fit together with the terminating zero.
  virtual bool string_value(CFRef string, char* buffer, std::size_t capacity) = 0;
  // AXValueGetValue; false when the object is not a value of that type.
  virtual bool point_value(CFRef value, Point* point) = 0;
  virtual bool size_value(CFRef value, Size* size) = 0;

  // --- time --- (a seam too, so the tests run the pauses and time-outs on a clock of their own)
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Blocks the calling thread.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

#ifdef __APPLE__
// The real system, through the Objective-C runtime, Accessibility and Core Foundation.
MacOSSeam& system_seam();
#endif

}  // namespace lumetto::macos
