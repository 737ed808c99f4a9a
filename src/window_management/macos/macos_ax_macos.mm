// The real macOS side of the window routines: NSWorkspace through the Objective-C runtime, the
// Accessibility calls and Core Foundation. Each function is one system call translated; what to call,
// in which order and what to release is decided by the portable routines, so this file stays small.
// References cross the seam as numbers; every one handed out here is owned by the caller (Create and
// Copy rule) unless the seam says otherwise, and the attribute names made here are released here.

#include "window_management/macos/macos_seam.h"

#include <ApplicationServices/ApplicationServices.h>
#include <CoreFoundation/CoreFoundation.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace lumetto::macos {

namespace {

static_assert(kAXErrorSuccess == AX_ERROR_SUCCESS);
static_assert(kAXValueTypeCGPoint == 1 && kAXValueTypeCGSize == 2);
static_assert(kCFStringEncodingUTF8 == 0x08000100);

CFTypeRef as_cf(CFRef ref) { return reinterpret_cast<CFTypeRef>(ref); }
CFRef as_ref(CFTypeRef object) { return reinterpret_cast<CFRef>(object); }

bool is_type(CFRef ref, CFTypeID type) { return ref != 0 && CFGetTypeID(as_cf(ref)) == type; }

AXUIElementRef as_element(CFRef ref) {
  return is_type(ref, AXUIElementGetTypeID()) ? static_cast<AXUIElementRef>(as_cf(ref)) : nullptr;
}

// An attribute name as Core Foundation wants it; the caller releases it.
CFStringRef create_attribute_name(const char* attribute) {
  return CFStringCreateWithCString(kCFAllocatorDefault, attribute, kCFStringEncodingUTF8);
}

// objc_msgSend must be called through a pointer of the method's real type.
template <typename Result, typename... Args>
Result send(id receiver, const char* selector, Args... args) {
  using Message = Result (*)(id, SEL, Args...);
  return reinterpret_cast<Message>(objc_msgSend)(receiver, sel_registerName(selector), args...);
}

bool responds(id receiver, const char* selector) {
  return receiver != nil && class_respondsToSelector(object_getClass(receiver), sel_registerName(selector));
}

class SystemSeam final : public MacOSSeam {
 public:
  std::vector<RunningApplication> running_applications() override {
    std::vector<RunningApplication> apps;
    const char* failure = nullptr;
    // The workspace hands out autoreleased objects; they go when the pool ends, before anything throws.
    @autoreleasepool {
      Class workspace_class = objc_getClass("NSWorkspace");
      id workspace =
          workspace_class != nil ? send<id>(reinterpret_cast<id>(workspace_class), "sharedWorkspace") : nil;
      id running =
          responds(workspace, "runningApplications") ? send<id>(workspace, "runningApplications") : nil;
      if (running == nil) {
        failure = "NSWorkspace gave no running applications";
      } else {
        const unsigned long count = send<unsigned long>(running, "count");
        apps.reserve(count);
        for (unsigned long i = 0; i < count; ++i) {
          id app = send<id, unsigned long>(running, "objectAtIndex:", i);
          if (app == nil) continue;
          RunningApplication entry;
          entry.activation_policy = send<long>(app, "activationPolicy");
          entry.pid = send<pid_t>(app, "processIdentifier");
          id name = send<id>(app, "localizedName");
          if (name != nil) {
            // Copied out while the pool still keeps the name alive.
            const char* utf8 = send<const char*>(name, "UTF8String");
            if (utf8 != nullptr) entry.localized_name = std::string(utf8);
          }
          apps.push_back(std::move(entry));
        }
      }
    }
    if (failure != nullptr) throw MacOSError(failure);
    return apps;
  }

  bool is_process_trusted() override { return AXIsProcessTrustedWithOptions(nullptr); }

  std::string own_process_name() override {
    const char* name = getprogname();
    return name != nullptr ? std::string(name) : std::string();
  }

  CFRef create_application_element(int pid) override { return as_ref(AXUIElementCreateApplication(pid)); }

  int copy_attribute_value(CFRef element, const char* attribute, CFRef* value) override {
    *value = 0;
    AXUIElementRef target = as_element(element);
    if (target == nullptr) return kAXErrorIllegalArgument;
    CFStringRef name = create_attribute_name(attribute);
    if (name == nullptr) return kAXErrorFailure;
    CFTypeRef copied = nullptr;
    const AXError error = AXUIElementCopyAttributeValue(target, name, &copied);
    CFRelease(name);
    if (error != kAXErrorSuccess) {
      if (copied != nullptr) CFRelease(copied);
      return error;
    }
    *value = as_ref(copied);
    return error;
  }

  CFRef create_point_value(Point point) override {
    const CGPoint value = CGPointMake(point.x, point.y);
    return as_ref(AXValueCreate(kAXValueTypeCGPoint, &value));
  }

  CFRef create_size_value(Size size) override {
    const CGSize value = CGSizeMake(size.width, size.height);
    return as_ref(AXValueCreate(kAXValueTypeCGSize, &value));
  }

  void release(CFRef object) override {
    if (object != 0) CFRelease(as_cf(object));
  }

  int set_messaging_timeout(CFRef element, float seconds) override {
    AXUIElementRef target = as_element(element);
    if (target == nullptr) return kAXErrorIllegalArgument;
    return AXUIElementSetMessagingTimeout(target, seconds);
  }

  int set_attribute_value(CFRef element, const char* attribute, CFRef value) override {
    AXUIElementRef target = as_element(element);
    if (target == nullptr || value == 0) return kAXErrorIllegalArgument;
    CFStringRef name = create_attribute_name(attribute);
    if (name == nullptr) return kAXErrorFailure;
    const AXError error = AXUIElementSetAttributeValue(target, name, as_cf(value));
    CFRelease(name);
    return error;
  }

  std::optional<std::size_t> array_count(CFRef array) override {
    if (!is_type(array, CFArrayGetTypeID())) return std::nullopt;
    const CFIndex count = CFArrayGetCount(static_cast<CFArrayRef>(as_cf(array)));
    return count < 0 ? 0 : static_cast<std::size_t>(count);
  }

  CFRef array_value_at(CFRef array, std::size_t index) override {
    if (!is_type(array, CFArrayGetTypeID())) return 0;
    CFArrayRef list = static_cast<CFArrayRef>(as_cf(array));
    if (static_cast<CFIndex>(index) >= CFArrayGetCount(list)) return 0;
    return as_ref(CFArrayGetValueAtIndex(list, static_cast<CFIndex>(index)));
  }

  bool string_value(CFRef string, char* buffer, std::size_t capacity) override {
    if (!is_type(string, CFStringGetTypeID()) || capacity == 0) return false;
    return CFStringGetCString(static_cast<CFStringRef>(as_cf(string)), buffer, static_cast<CFIndex>(capacity),
                              kCFStringEncodingUTF8);
  }

  bool point_value(CFRef value, Point* point) override {
    if (!is_type(value, AXValueGetTypeID())) return false;
    AXValueRef ax_value = static_cast<AXValueRef>(as_cf(value));
    CGPoint read{};
    if (AXValueGetType(ax_value) != kAXValueTypeCGPoint ||
        !AXValueGetValue(ax_value, kAXValueTypeCGPoint, &read)) {
      return false;
    }
    *point = Point{read.x, read.y};
    return true;
  }

  bool size_value(CFRef value, Size* size) override {
    if (!is_type(value, AXValueGetTypeID())) return false;
    AXValueRef ax_value = static_cast<AXValueRef>(as_cf(value));
    CGSize read{};
    if (AXValueGetType(ax_value) != kAXValueTypeCGSize ||
        !AXValueGetValue(ax_value, kAXValueTypeCGSize, &read)) {
      return false;
    }
    *size = Size{read.width, read.height};
    return true;
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

MacOSSeam& system_seam() {
  static SystemSeam seam;
  return seam;
}

}  // namespace lumetto::macos
