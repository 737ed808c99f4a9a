// The library window's material: adding files (file dialog and drops) and web addresses, the check for
// file types without an application, and opening material in its applications.

#include <QAbstractItemView>
#include <QStringList>
#include <algorithm>
#include <exception>

#include "core/database/store.h"
#include "core/default_apps.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/item_edit_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_views.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_items_model.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"

namespace lumetto {

// ---------------------------------------------------------------------------------------------------
// Adding files

void LibraryWindow::ask_and_add_files() {
  const QStringList paths = prompts().open_files(this, QStringLiteral("Add Files to Library"));
  if (paths.isEmpty()) return;
  import_files(paths);
}

void LibraryWindow::import_files(const QStringList& paths) {
  std::vector<Asset> added;
  try {
    // New file types are judged against the library as it was before this import: the practice
    // window's scan of the library must have seen it first.
    if (practice_window_ != nullptr) practice_window_->application_choices().ensure_scanned();
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) files.push_back(path.toStdString());
    added = store_.add_assets(files);
    if (added.empty()) {
      show_status(QStringLiteral("No new files added (files may already exist)"), 3000);
      return;
    }
    std::vector<LibraryRow> rows;
    for (const Asset& asset : added) {
      LibraryRow row;
      row.id = asset.id;
      row.name = qstr(asset.name);
      row.type = LibraryRow::ASSET;
      rows.push_back(std::move(row));
    }
    ItemEditDialog editor(rows, store_, this, ItemEditDialog::MODE_IMPORT);
    if (run_dialog(editor) == QDialog::Accepted) {
      reload_library();
      rebuild_type_list();
      show_status(QStringLiteral("Added %1 file(s)").arg(added.size()), 3000);
      check_for_new_file_types();
    } else {
      // Cancelling the import takes the new files out of the library again, all of them or none.
      Store::Session unit = store_.session();
      for (const Asset& asset : added) store_.delete_asset(asset.id);
      unit.commit();
      show_status(QStringLiteral("Import cancelled"), 3000);
    }
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Adding Files"),
                       QStringLiteral("An error occurred while adding files:\n") + error_text(error));
    show_status(QStringLiteral("Error adding files"), 3000);
  }
}

// ---------------------------------------------------------------------------------------------------
// Adding a web address

void LibraryWindow::ask_and_add_url() {
  const auto [url, name] = AddUrlWithInputDialog::ask(this);
  if (url.isEmpty()) return;
  try {
    const std::optional<Asset> added = store_.add_asset(
        name.toStdString(), url.toStdString(), "url", QStringLiteral("Web link: %1").arg(url).toStdString());
    reload_library();
    if (!added) {
      // Nothing was added: say so, rather than leave the musician wondering where the link went.
      const std::optional<Asset> existing = store_.get_asset_by_path(url.toStdString());
      prompts().information(this, QStringLiteral("URL Already in Library"),
                            QStringLiteral("URL already exists in library as '%1'.")
                                .arg(existing ? qstr(existing->name) : name));
      return;
    }
    show_status(QStringLiteral("Added URL: %1").arg(name), 3000);
    const auto& rows = asset_model_->rows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const LibraryRow& row) {
      return !row.is_collection() && row.id == added->id;
    });
    if (found == rows.end()) return;
    ItemEditDialog editor({*found}, store_, this, ItemEditDialog::MODE_EDIT);
    if (run_dialog(editor) == QDialog::Accepted) reload_library();
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Adding URL"),
                       QStringLiteral("An error occurred while adding URL:\n") + error_text(error));
    show_status(QStringLiteral("Error adding URL"), 3000);
  }
}

// ---------------------------------------------------------------------------------------------------
// New file types

void LibraryWindow::check_for_new_file_types() {
  if (practice_window_ == nullptr) return;
  try {
    ApplicationChoices& choices = practice_window_->application_choices();
    const auto [count, unassigned] = choices.rescan_for_new_file_types();
    if (count > 0)
      show_status(QStringLiteral("Detected %1 new file type(s) - updated app mappings").arg(count), 3000);
    if (unassigned.empty() || !edit_default_apps_) return;
    QStringList extensions;
    for (const std::string& extension : unassigned) extensions << qstr(extension);
    std::sort(extensions.begin(), extensions.end());
    const auto answer = prompts().question(
        this, QStringLiteral("Unknown File Type(s)"),
        QStringLiteral("The following imported file type(s) have no default app configured:\n\n    %1\n\n"
                       "Would you like to assign an app now?")
            .arg(extensions.join(QStringLiteral(",  "))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) return;
    AppMapping mapping = choices.mapping();
    for (const std::string& extension : unassigned) mapping[extension] = std::string();
    LockedApps locked = choices.locked_apps();
    AppRestoreDelays delays = choices.restore_delays();
    if (!edit_default_apps_(mapping, locked, delays)) return;
    std::erase_if(mapping, [](const auto& entry) { return !entry.second || entry.second->empty(); });
    choices.replace(std::move(mapping), std::move(locked), std::move(delays));
  } catch (const std::exception& error) {
    log::root()->warn("Error checking for new file types: {}", error.what());
  }
}

// ---------------------------------------------------------------------------------------------------
// Opening material

OpenResult LibraryWindow::open_asset(const Asset& asset) {
  std::optional<std::string> app;
  const bool web = asset.kind == "url" || is_web_address(asset.path);
  if (practice_window_ != nullptr && !web) {
    ApplicationChoices& choices = practice_window_->application_choices();
    choices.ensure_scanned();
    app = choices.app_for_file(asset.path);
  }
  return open_in_default_app(asset.path, app);
}

void LibraryWindow::open_selected_rows() {
  QStringList failures;
  for (const int row : selected_row_numbers(asset_table_)) {
    const LibraryRow& item = asset_model_->item_at(row);
    if (item.is_collection()) {
      prompts().information(
          this, QStringLiteral("Collection Item"),
          QStringLiteral("'%1' is a collection. Add it to a playlist to practice with it.").arg(item.name));
      continue;
    }
    Asset asset;
    asset.id = item.id;
    asset.name = item.name.toStdString();
    asset.path = item.path.toStdString();
    if (!item.kind.isEmpty()) asset.kind = item.kind.toStdString();
    const OpenResult result = open_asset(asset);
    if (!result.ok) {
      failures << QStringLiteral("Error opening %1: %2")
                      .arg(item.name, qstr(result.error.value_or(std::string())));
    }
  }
  if (!failures.isEmpty()) {
    prompts().warning(
        this, QStringLiteral("Error Opening Files"),
        QStringLiteral("Some files could not be opened:\n\n") + failures.join(QLatin1Char('\n')));
  }
}

void LibraryWindow::open_entry(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= entries_model_->rowCount()) return;
  const PlaylistItem entry = entries_model_->item_at(index.row());
  if (entry.item_type == ITEM_TYPE_ASSET && entry.asset) {
    const OpenResult result = open_asset(*entry.asset);
    if (!result.ok) {
      prompts().critical(this, QStringLiteral("Error Opening File"),
                         QStringLiteral("An error occurred while opening '%1':\n%2")
                             .arg(qstr(entry.asset->name), qstr(result.error.value_or(std::string()))));
    }
    return;
  }
  if (entry.item_type != ITEM_TYPE_COLLECTION || !entry.collection) return;
  std::vector<CollectionItem> members;
  try {
    members = store_.get_collection_items(entry.collection->id);
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Opening File"),
                       QStringLiteral("An error occurred while opening '%1':\n%2")
                           .arg(qstr(entry.collection->name), error_text(error)));
    return;
  }
  int opened = 0;
  QStringList failures;
  for (const CollectionItem& member : members) {
    if (!member.asset) continue;
    const OpenResult result = open_asset(*member.asset);
    if (result.ok) {
      ++opened;
    } else {
      failures << QStringLiteral("Error opening %1: %2")
                      .arg(qstr(member.asset->name), qstr(result.error.value_or(std::string())));
    }
  }
  if (!failures.isEmpty()) {
    prompts().warning(this, QStringLiteral("Some Files Could Not Be Opened"),
                      QStringLiteral("Opened %1 of %2 files.\n\n").arg(opened).arg(members.size()) +
                          failures.mid(0, 5).join(QLatin1Char('\n')));
  }
}

void LibraryWindow::open_member(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= members_model_->rowCount()) return;
  const CollectionItem member = members_model_->item_at(index.row());
  if (!member.asset) return;
  const OpenResult result = open_asset(*member.asset);
  if (!result.ok) {
    prompts().critical(this, QStringLiteral("Error Opening File"),
                       QStringLiteral("An error occurred while opening '%1':\n%2")
                           .arg(qstr(member.asset->name), qstr(result.error.value_or(std::string()))));
  }
}

}  // namespace lumetto
