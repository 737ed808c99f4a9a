#pragma once

// A test of a program without one of its modules: the linked-in entry is taken away for the scope (the
// test program's folder has no module files, so nothing is loaded in its place) and given back after.

#include "core/modules.h"

namespace lumetto::testing {

class WithoutModule {
 public:
  WithoutModule(const char* module, const char* entry)
      : module_(module), entry_(entry), address_(module_entry(module, entry).address) {
    link_module_entry(module_, entry_, nullptr);
  }
  ~WithoutModule() { link_module_entry(module_, entry_, address_); }
  WithoutModule(const WithoutModule&) = delete;
  WithoutModule& operator=(const WithoutModule&) = delete;

 private:
  const char* module_;
  const char* entry_;
  void* address_;
};

}  // namespace lumetto::testing
