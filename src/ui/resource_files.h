#pragma once

#include <QString>
#include <QStringList>

// Where the program finds the files the build makes for it (the alarm sound, the icons, the check
// mark): the same lookup for a build tree and for an installed program.
namespace lumetto {

// The folders searched, best first: beside the executable (a build tree, a Windows install), the data
// folder of an installed tree (<prefix>/share/lumetto beside <prefix>/bin), a macOS bundle's
// Resources, and <build>/bin as seen from a test program in <build>/tests/bin.
QStringList resource_folders();

// The full path of `file_name` in the first folder that has it; empty when none has.
QString find_resource_file(const QString& file_name);

}  // namespace lumetto
