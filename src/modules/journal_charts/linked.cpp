// For programs that link this module's code in (the tests, the benchmarks): its entry is known from the
// start, and no module file is loaded.

#include "core/modules.h"

class QWidget;
namespace lumetto {
class JournalChart;
}  // namespace lumetto

extern "C" lumetto::JournalChart* lumetto_new_journal_chart(QWidget* parent);

namespace {

const bool linked = [] {
  lumetto::link_module_entry(lumetto::modules::journal_charts, lumetto::modules::journal_charts_entry,
                             reinterpret_cast<void*>(&lumetto_new_journal_chart));
  return true;
}();

}  // namespace
