#pragma once

#include <functional>

#include <QDate>
#include <QString>

class QWidget;

// What the settings dialog's buttons do, on behalf of the practice window that owns the preferences
// and the application maps: filling and writing back the settings, the default-applications and tag
// editors, and the library's export and import.
namespace lumetto {

class PracticeWindow;
class Store;

// Shows the settings dialog over the practice window, filled from its preferences; OK writes the
// values back (the bar's keys and pedals too, taken at once for a bar that is up), Cancel writes
// nothing. What the editors and the export and import opened from it
// do counts as soon as it is done.
void show_settings(PracticeWindow& window);

// Scans the library again, drops locked choices for file types the library no longer has, and shows
// the default-applications editor. On Save the maps are stored, and saved window layouts follow an
// extension whose application changed.
void show_default_apps_dialog(PracticeWindow& window, QWidget* parent);

// The tag editor; after a save the library window's tag filter reads the tags again.
void show_practice_tag_manager(PracticeWindow& window, QWidget* parent);

// "library_backup_<yyyy-MM-dd>.sqlite3".
QString export_file_name(const QDate& day);

// Asks for a target and writes a copy of the library there, reporting the outcome.
void handle_export_db(Store& store, QWidget* parent);

// Asks for a library file and, once confirmed, puts it in place of the library. True when the
// library was replaced: the caller then restarts the program (restart_program).
// `before_replacing` runs once the musician has confirmed, before the file is replaced.
bool handle_import_db(Store& store, QWidget* parent, const std::function<void()>& before_replacing = {});

// Starts this program again with its own executable and arguments (through the command runner), then
// closes the practice window, which ends this run. False, with a message, when the new run could not
// be started; this one then goes on.
bool restart_program(PracticeWindow* window);

}  // namespace lumetto
