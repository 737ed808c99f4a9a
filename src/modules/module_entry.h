#pragma once

// How a module names its entry: a C name the loader resolves (core/modules.h), exported from the
// module's shared library.
#if defined(_WIN32)
#define LUMETTO_MODULE_ENTRY extern "C" __declspec(dllexport)
#else
#define LUMETTO_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif
