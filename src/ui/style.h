#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>

class QApplication;
class QLayout;
class QMainWindow;
class QToolBar;
class QWidget;

// The program's one look: Qt's Fusion style with one application-wide style sheet, whose variants are
// chosen by object name ("PrimaryButton", "CountdownLabel" ...) and a few dynamic properties ("state",
// "hasSnapshot", "playing", "dirty"). Plus the layout and geometry helpers that keep dialogs on screen.
namespace lumetto {

// Sets the Fusion style and the style sheet on the application. Call once, before any window exists.
void apply_app_style(QApplication& app);

// The application style sheet as applied (with the paths of the check-mark images it draws).
const QString& app_style_sheet();

// Sets a dynamic property that the style sheet keys on and re-polishes the widget, without which Qt
// keeps drawing it by the rule it matched before.
void set_style_property(QWidget* widget, const char* name, const QVariant& value);
// Re-applies the style sheet's rules to a widget after one of its dynamic properties changed.
void repolish(QWidget* widget);

// Equal content margins on all four sides, and the given spacing.
void apply_standard_margins(QLayout* layout, int margin = 12, int spacing = 8);

// Appends an expanding empty widget to a tool bar so that actions added later sit at its right end.
QWidget* add_toolbar_spacer(QToolBar* toolbar);
// The main windows' tool bar, "MainToolbar": movable, not floatable, 16 px icons, text-only buttons.
QToolBar* add_main_toolbar(QMainWindow* window);

// The available area (taskbar and dock excluded) of the widget's screen; else its parent's; else the
// primary screen's. Empty when there is no screen at all.
QRect get_available_screen_geometry(const QWidget* widget);

// A size limited to `max_fraction` of the area in each dimension, each limit truncated to an integer.
QSize cap_size_to_area(const QRect& area, int width, int height, double max_fraction = 0.9);
// The same against the widget's available screen area. An empty area leaves the size as it is.
QSize cap_size_to_screen(const QWidget* widget, int width, int height, double max_fraction = 0.9);

// Where a window with `geometry` belongs inside `area`: nothing (leave it) when it lies wholly inside;
// moved inside, its size kept, when its size fits and its top-left corner lies inside (a window whose
// lower part runs off the screen); otherwise the default size, capped, centred in the area.
std::optional<QRect> fit_geometry_to_area(const QRect& geometry, const QRect& area, int default_width,
                                          int default_height, double max_fraction = 0.9);
// Centres a window that has no saved place on its available screen area, its size capped to it. Left to
// the window manager, a first window may land partly below the screen's edge.
void center_on_screen(QWidget* widget, double max_fraction = 0.9);
// Applies fit_geometry_to_area to a window right after it restored its saved geometry, so a geometry
// saved on a screen that is gone, or larger than this one, does not leave the window unreachable.
void ensure_geometry_on_screen(QWidget* widget, int default_width, int default_height,
                               double max_fraction = 0.9);

// A dialog's heading: a "HeaderTitle" label and, when a subtitle is given, a word-wrapped
// "HeaderSubtitle" label under it.
QWidget* build_dialog_header(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

}  // namespace lumetto
