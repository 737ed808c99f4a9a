#pragma once

// How a module names its entry: a C name the loader resolves (core/modules.h), exported from the
// module's shared library.

#include "core/version.h"
#if defined(_WIN32)
#define LUMETTO_MODULE_ENTRY extern "C" __declspec(dllexport)
#else
#define LUMETTO_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// Every module says which version of Lumetto it was built with, under its own name
// ("<module>_version"); the loader takes no module of another version (core/modules.h).
#define LUMETTO_MODULE_VERSION(module) \
  LUMETTO_MODULE_ENTRY const char* module##_version() { return lumetto::APP_VERSION; }
