#pragma once

#include <QString>

// Where the timer finds the sound files the build puts beside the executable.
namespace lumetto {

inline constexpr const char* ALARM_FILE_NAME = "alarm.wav";

// Points every later lookup at `dir` only (tests use a folder of their own; an empty text goes back
// to the normal places).
void set_timer_resource_dir(const QString& dir);

// The full path of a resource file, or empty when it is nowhere to be found. Looks where
// find_resource_file does, unless a folder was set.
QString find_timer_resource(const QString& file_name);

}  // namespace lumetto
