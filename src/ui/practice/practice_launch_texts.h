#pragma once

// The launch's texts and progress dialogs, shared by the launch and the wait-and-restore.

#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <optional>

#include "core/database/records.h"

namespace lumetto {

// "Next up: {name}" is cut to this many characters, the last three being "...".
inline constexpr int NEXT_UP_MAX_CHARS = 60;

// A title bar without a close button, above everything: the musician's applications start behind it.
inline constexpr Qt::WindowFlags LAUNCH_PROGRESS_FLAGS =
    Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::Tool;

// The asset's name, else the collection's, else "Practice Item".
QString practice_item_name(const std::optional<PlaylistItem>& item);
QString next_up_text(const QString& name);

// A busy, application-modal progress dialog without a cancel button, shown and painted at once. It
// deletes itself when closed.
QProgressDialog* new_launch_progress(QWidget* parent, const QString& title, const QString& text);
// Sets the text, brings a visible dialog to the front and lets it paint. Null does nothing.
void set_progress_text(QProgressDialog* dialog, const QString& text);
void close_progress(QPointer<QProgressDialog>& dialog);

}  // namespace lumetto
