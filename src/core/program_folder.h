#pragma once

#include <QString>

namespace lumetto {

// The folder of the running program's executable, asked of the system (so it is known before the Qt
// application exists, and whatever the working folder or argv[0] say); empty when it cannot be told.
QString running_program_folder();

}  // namespace lumetto
