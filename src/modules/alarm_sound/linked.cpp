// For programs that link this module's code in (the tests, the benchmarks): its entry is known from the
// start, and no module file is loaded.

#include "core/modules.h"

namespace lumetto {
class AlarmSound;
}  // namespace lumetto

extern "C" lumetto::AlarmSound* lumetto_new_alarm_sound();

namespace {

const bool linked = [] {
  lumetto::link_module_entry(lumetto::modules::alarm_sound, lumetto::modules::alarm_sound_entry,
                             reinterpret_cast<void*>(&lumetto_new_alarm_sound));
  return true;
}();

}  // namespace
