// For programs that link this module's code in (the tests): its entries are known from the start, and
// no module file is loaded.

#include "core/modules.h"
#include "core/network_access.h"

extern "C" lumetto::HttpAnswer lumetto_fetch_http(const QString& url, int timeout_ms, qint64 max_bytes,
                                                  const std::function<bool()>& cancelled);
extern "C" QObject* lumetto_listen_for_later_starts(const QString& name,
                                                    const std::function<void()>& on_activation,
                                                    QString* problem);
extern "C" bool lumetto_ask_the_holder_to_come_forward(const QString& name, int wait_ms);

namespace {

const bool linked = [] {
  using namespace lumetto;
  link_module_entry(modules::network, modules::fetch_http_entry,
                    reinterpret_cast<void*>(&lumetto_fetch_http));
  link_module_entry(modules::network, modules::listen_entry,
                    reinterpret_cast<void*>(&lumetto_listen_for_later_starts));
  link_module_entry(modules::network, modules::ask_holder_entry,
                    reinterpret_cast<void*>(&lumetto_ask_the_holder_to_come_forward));
  return true;
}();

}  // namespace
