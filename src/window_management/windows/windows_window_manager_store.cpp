// The Store-backed half of the identity search, kept apart so the rest of the manager builds without
// the library database.

#include "core/database/store.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto {

namespace {

class StoreIdentities final : public IdentityStore {
 public:
  explicit StoreIdentities(Store& store) : store_(store) {}
  std::optional<nlohmann::ordered_json> get_app_identity(const std::string& key) override {
    return store_.get_app_identity(key);
  }
  void save_app_identity(const std::string& key, const nlohmann::ordered_json& identity) override {
    store_.save_app_identity(key, identity);
  }

 private:
  Store& store_;
};

}  // namespace

std::optional<std::string> WindowsWindowManager::resolve_app_identity(const std::string& configured_app_name,
                                                                      Store* store,
                                                                      const LaunchBaseline& launch_baseline) {
  if (store == nullptr) return resolve_app_identity_with(configured_app_name, nullptr, launch_baseline);
  StoreIdentities identities(*store);
  return resolve_app_identity_with(configured_app_name, &identities, launch_baseline);
}

}  // namespace lumetto
