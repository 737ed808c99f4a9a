// For programs that link the modules' code in (the tests, the benchmarks): each module's entry is
// known from the start, and no module file is loaded.

#include "core/modules.h"

class QWidget;
namespace lumetto {
class AlarmSound;
class JournalChart;
}  // namespace lumetto

extern "C" lumetto::JournalChart* lumetto_new_journal_chart(QWidget* parent);
extern "C" lumetto::AlarmSound* lumetto_new_alarm_sound();

namespace {

const bool linked = [] {
  lumetto::link_module_entry(lumetto::modules::journal_charts, lumetto::modules::journal_charts_entry,
                             reinterpret_cast<void*>(&lumetto_new_journal_chart));
  lumetto::link_module_entry(lumetto::modules::alarm_sound, lumetto::modules::alarm_sound_entry,
                             reinterpret_cast<void*>(&lumetto_new_alarm_sound));
  return true;
}();

}  // namespace
