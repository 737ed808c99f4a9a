// A module for the module loader's tests, built twice into the test programs' module folder: as this
// version's "lumetto_test_module", and as "lumetto_test_module_old" that says it is of an older one.

#include "modules/module_entry.h"

LUMETTO_MODULE_ENTRY int lumetto_test_entry() { return 42; }

#ifdef LUMETTO_TEST_MODULE_OLD
LUMETTO_MODULE_ENTRY const char* lumetto_test_module_old_version() { return "0.0.1"; }
#else
LUMETTO_MODULE_VERSION(lumetto_test_module)
#endif
