#include "ui/style.h"

#include "ui/check_mark.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSizePolicy>
#include <QStyle>
#include <QStyleFactory>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace lumetto {

namespace {

// Palette: text #1f2937, muted #6b7280, borders #d1d5db / #e5e7eb, surfaces #f9fafb / #f3f4f6;
// accent blue #2563eb (hover #1d4ed8, pressed #1e40af), navigation blue #3b82f6, green #10b981
// (hover #059669, pressed #047857), red #dc2626 (hover #b91c1c, pressed #991b1b).
// "@CHECK_IMAGE@" becomes the check mark drawn into checked boxes, whose fill hides Fusion's own.
constexpr const char* STYLE_SHEET_TEMPLATE = R"QSS(
QWidget {
  font-family: -apple-system, "Segoe UI", sans-serif;
  font-size: 13px;
  color: #1f2937;
}
QWidget:disabled {
  color: #9ca3af;
}
QMainWindow, QDialog {
  background-color: #f9fafb;
}
QMenu::item:disabled {
  color: #9ca3af;
}

/* Push buttons */
QPushButton {
  background-color: #ffffff;
  border: 1px solid #d1d5db;
  border-radius: 4px;
  padding: 6px 12px;
  min-height: 24px;
  color: #374151;
}
QPushButton:hover {
  background-color: #f3f4f6;
  border-color: #9ca3af;
}
QPushButton:pressed {
  background-color: #e5e7eb;
}
QPushButton:disabled {
  background-color: #f9fafb;
  color: #9ca3af;
  border-color: #e5e7eb;
}

/* Text input */
QLineEdit, QTextEdit, QPlainTextEdit {
  background-color: #ffffff;
  border: 1px solid #d1d5db;
  border-radius: 4px;
  padding: 4px 8px;
  selection-background-color: #2563eb;
  selection-color: #ffffff;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus {
  border-color: #2563eb;
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled {
  background-color: #f3f4f6;
  color: #9ca3af;
}

/* Item views */
QTableView, QListView, QTreeView {
  background-color: #ffffff;
  alternate-background-color: #f9fafb;
  border: 1px solid #d1d5db;
  border-radius: 4px;
  gridline-color: #e5e7eb;
  selection-background-color: #dbeafe;
  selection-color: #1f2937;
}
QTableView::item, QListView::item, QTreeView::item {
  padding: 4px 8px;
  border: none;
  background-color: transparent;
}
/* Once items carry their own background (which the padding needs), alternate rows must say theirs. */
QTableView::item:alternate, QListView::item:alternate, QTreeView::item:alternate {
  background-color: #f9fafb;
}
QTableView::item:hover, QListView::item:hover, QTreeView::item:hover {
  background-color: #f3f4f6;
}
QTableView::item:selected, QListView::item:selected, QTreeView::item:selected,
QTableView::item:selected:!active, QListView::item:selected:!active, QTreeView::item:selected:!active {
  background-color: #dbeafe;
  color: #1f2937;
}
QHeaderView::section {
  background-color: #f3f4f6;
  border: none;
  border-bottom: 1px solid #d1d5db;
  border-right: 1px solid #e5e7eb;
  padding: 6px 12px;
  font-weight: 600;
  color: #374151;
}
QHeaderView::section:hover {
  background-color: #e5e7eb;
}
QTableWidget#ItemEditTable QHeaderView {
  qproperty-defaultAlignment: AlignCenter;
}
QTableWidget#ItemEditTable QHeaderView::section {
  font-size: 10px;
  padding: 4px 6px;
}

/* Group boxes */
QGroupBox {
  background-color: #ffffff;
  border: 1px solid #d1d5db;
  border-radius: 6px;
  margin-top: 10px;
  padding: 14px 8px 8px 8px;
  font-weight: 600;
}
QGroupBox::title {
  subcontrol-origin: margin;
  subcontrol-position: top left;
  left: 10px;
  padding: 0px 4px;
  background-color: #ffffff;
}

/* Check boxes */
QCheckBox {
  spacing: 6px;
}
QCheckBox::indicator {
  width: 16px;
  height: 16px;
  border-radius: 3px;
  border: 1px solid #9ca3af;
  background-color: #ffffff;
}
QCheckBox::indicator:hover {
  border-color: #2563eb;
}
QCheckBox::indicator:checked {
  background-color: #2563eb;
  border-color: #2563eb;
  @CHECK_IMAGE@
}
QCheckBox::indicator:disabled {
  background-color: #f3f4f6;
  border-color: #e5e7eb;
}
QCheckBox::indicator:checked:disabled {
  background-color: #93c5fd;
  border-color: #93c5fd;
}

/* Scroll bars: a thin track, a rounded handle, no arrow buttons */
QScrollBar:vertical {
  background-color: #f3f4f6;
  width: 12px;
  margin: 0px;
  border: none;
}
QScrollBar:horizontal {
  background-color: #f3f4f6;
  height: 12px;
  margin: 0px;
  border: none;
}
QScrollBar::handle:vertical {
  background-color: #9ca3af;
  border-radius: 6px;
  min-height: 30px;
}
QScrollBar::handle:horizontal {
  background-color: #9ca3af;
  border-radius: 6px;
  min-width: 30px;
}
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover {
  background-color: #6b7280;
}
QScrollBar::add-line, QScrollBar::sub-line {
  width: 0px;
  height: 0px;
  border: none;
  background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
  background: none;
}

/* Tabs */
QTabWidget::pane {
  background-color: #ffffff;
  border: 1px solid #d1d5db;
}
QTabBar::tab {
  background-color: #f3f4f6;
  border: 1px solid #d1d5db;
  border-bottom: none;
  border-top-left-radius: 4px;
  border-top-right-radius: 4px;
  padding: 8px 16px;
  margin-right: 2px;
}
QTabBar::tab:selected {
  background-color: #ffffff;
}

/* Tool buttons */
QToolButton {
  background-color: transparent;
  border: none;
  border-radius: 6px;
  padding: 4px 8px;
  font-size: 12px;
  color: #374151;
}
QToolButton:hover {
  background-color: #f3f4f6;
}
QToolButton:pressed {
  background-color: #e5e7eb;
}

/* Accepting and cancelling, primary and secondary, destructive */
QPushButton#PrimaryButton, QPushButton#SecondaryButton {
  color: #ffffff;
  font-size: 14px;
  min-height: 32px;
  padding: 8px 24px;
}
QPushButton#PrimaryButton {
  background-color: #2563eb;
  border: 1px solid #2563eb;
  font-weight: bold;
}
QPushButton#PrimaryButton:hover {
  background-color: #1d4ed8;
  border-color: #1d4ed8;
}
QPushButton#PrimaryButton:pressed {
  background-color: #1e40af;
  border-color: #1e40af;
}
QPushButton#PrimaryButton:disabled, QPushButton#DialogSaveButton:disabled {
  background-color: #93c5fd;
  border: 1px solid #60a5fa;
  color: #e0e7ff;
}
QPushButton#SecondaryButton {
  background-color: #10b981;
  border: 1px solid #10b981;
  font-weight: 600;
}
QPushButton#SecondaryButton:hover {
  background-color: #059669;
  border-color: #059669;
}
QPushButton#SecondaryButton:pressed {
  background-color: #047857;
  border-color: #047857;
}
QPushButton#DialogSaveButton {
  background-color: #2563eb;
  border: none;
  font-weight: 600;
  color: #ffffff;
}
QPushButton#DialogSaveButton:hover {
  background-color: #1d4ed8;
}
QPushButton#DialogSaveButton:pressed {
  background-color: #1e40af;
}
QPushButton#DialogCancelButton {
  background-color: #6b7280;
  border: none;
  color: #ffffff;
}
QPushButton#DialogCancelButton:hover {
  background-color: #4b5563;
}
QPushButton#DialogCancelButton:pressed {
  background-color: #374151;
}
QPushButton#DangerButton {
  background-color: #dc2626;
  border: none;
  color: #ffffff;
}
QPushButton#DangerButton:hover {
  background-color: #b91c1c;
}
QPushButton#DangerButton:pressed {
  background-color: #991b1b;
}
QPushButton#DialogCancelButton:disabled, QPushButton#DangerButton:disabled,
QPushButton#SecondaryButton:disabled {
  background-color: #e5e7eb;
  border-color: #e5e7eb;
  color: #9ca3af;
}

/* Main tool bar */
QToolBar#MainToolbar {
  background-color: #f9fafb;
  border: none;
  border-bottom: 1px solid #e5e7eb;
  spacing: 4px;
  padding: 4px 8px;
}
QToolBar#MainToolbar QToolButton {
  background-color: transparent;
  border: none;
  border-radius: 6px;
  padding: 6px 10px;
}
QToolBar#MainToolbar QToolButton:hover {
  background-color: #f3f4f6;
}
QToolBar#MainToolbar QToolButton#StartPracticePrimary {
  background-color: #2563eb;
  color: #ffffff;
  font-weight: 600;
}
QToolBar#MainToolbar QToolButton#StartPracticePrimary:hover {
  background-color: #1d4ed8;
}
QToolBar#MainToolbar QToolButton#StartPracticePrimary:pressed {
  background-color: #1e40af;
}

/* Grey action and blue navigation buttons */
QPushButton#ActionButton, QToolButton#ActionButton, QToolBar#MainToolbar QToolButton#ActionButton {
  background-color: #6b7280;
  color: #f9fafb;
  border: none;
  border-radius: 4px;
  padding: 6px 12px;
}
QPushButton#ActionButton:hover, QToolButton#ActionButton:hover,
QToolBar#MainToolbar QToolButton#ActionButton:hover {
  background-color: #374151;
}
QPushButton#ActionButton:pressed, QToolButton#ActionButton:pressed,
QToolBar#MainToolbar QToolButton#ActionButton:pressed {
  background-color: #1f2937;
}
QPushButton#NavButton, QToolButton#NavButton, QToolBar#MainToolbar QToolButton#NavButton {
  background-color: #3b82f6;
  color: #ffffff;
  font-size: 12px;
  border: none;
  border-radius: 5px;
  padding: 4px 10px;
}
QPushButton#NavButton:hover, QToolButton#NavButton:hover, QToolBar#MainToolbar QToolButton#NavButton:hover {
  background-color: #2563eb;
}
QPushButton#NavButton:pressed, QToolButton#NavButton:pressed,
QToolBar#MainToolbar QToolButton#NavButton:pressed {
  background-color: #1d4ed8;
}
QPushButton#ActionButton:disabled, QToolButton#ActionButton:disabled,
QPushButton#NavButton:disabled, QToolButton#NavButton:disabled {
  background-color: #e5e7eb;
  color: #9ca3af;
}

/* Timer: clock, beat display, metronome */
QLabel#CountdownLabel {
  font-size: 48px;
  font-weight: bold;
  color: #111827;
}
QLabel#CountdownLabel[state="normal"] {
  color: #111827;
}
QLabel#CountdownLabel[state="warning"] {
  color: #dc2626;
  font-weight: 700;
}
QLabel#BeatPosition {
  font-size: 16px;
  font-weight: bold;
  color: #27AE60;
  min-width: 35px;
}
QLabel#BeatIndicator {
  background-color: #fbbf24;
  border: 2px solid #f59e0b;
  border-radius: 15px;
}
QLabel#TimerTitle {
  font-size: 14px;
  font-weight: 600;
  color: #374151;
}
QLabel#TotalTimeLabel {
  font-size: 12px;
  font-weight: 600;
  color: #374151;
}
QLabel#VolumePercent {
  font-size: 12px;
  color: #6b7280;
  min-width: 36px;
}
QPushButton#WindowLayoutButton {
  min-width: 20px;
  max-width: 20px;
  min-height: 20px;
  max-height: 20px;
  padding: 0px;
  font-size: 16px;
  border-radius: 4px;
}
QPushButton#WindowLayoutButton[hasSnapshot="true"] {
  background-color: #FEF3C7;
  border: 1px solid #F59E0B;
  color: #1f2937;
}
QPushButton#WindowLayoutButton[hasSnapshot="false"] {
  background-color: transparent;
  border: 1px solid transparent;
  color: #d1d5db;
}
QPushButton#WindowLayoutButton[hasSnapshot="false"]:hover {
  border-color: #e5e7eb;
  color: #9ca3af;
}
QPushButton#MetronomePlayBtn {
  background-color: #6b7280;
  border: none;
  color: #ffffff;
  font-size: 16px;
  font-weight: 600;
}
QPushButton#MetronomePlayBtn:hover {
  background-color: #4b5563;
}
QPushButton#MetronomePlayBtn[playing="true"] {
  background-color: #374151;
}
QPushButton#MetronomeSaveBtn {
  background-color: transparent;
  border: 1px solid #6b7280;
  color: #6b7280;
}
QPushButton#MetronomeSaveBtn:hover {
  background-color: #f3f4f6;
}
QPushButton#MetronomeSaveBtn[dirty="true"] {
  background-color: #3b82f6;
  border-color: #3b82f6;
  color: #ffffff;
}
QPushButton#MetronomeSaveBtn[dirty="true"]:hover {
  background-color: #2563eb;
  border-color: #2563eb;
}

/* Compact timer bar */
QWidget#CompactTimerContainer {
  background-color: #ffffff;
  border: 2px solid #d1d5db;
  border-radius: 6px;
}
QLabel#CompactCountdown {
  font-size: 16px;
  font-weight: 600;
}
QLabel#CompactInfoLabel {
  font-size: 11px;
  color: #6b7280;
}
QLabel#CompactNowPlaying {
  font-size: 12px;
  color: #374151;
}
QLabel#CompactModeArrow {
  font-size: 12px;
  color: #6b7280;
}
QPushButton#CompactBtn, QPushButton#CompactIconBtn {
  background-color: #ffffff;
  border: 2px solid #d1d5db;
  border-radius: 4px;
  padding: 2px 6px;
  min-height: 18px;
}
QPushButton#CompactBtn:hover, QPushButton#CompactIconBtn:hover {
  background-color: #f3f4f6;
  border-color: #9ca3af;
}
QPushButton#CompactBtnAccent {
  background-color: #2563eb;
  border: 2px solid #2563eb;
  border-radius: 4px;
  color: #ffffff;
  padding: 2px 6px;
  min-height: 18px;
}
QPushButton#CompactBtnAccent:hover {
  background-color: #1d4ed8;
  border-color: #1d4ed8;
}
QPushButton#CompactBtnAccent:pressed {
  background-color: #1e40af;
  border-color: #1e40af;
}

/* Tags */
QLabel#TagBadge {
  background-color: #dbeafe;
  color: #1e40af;
  border-radius: 12px;
  font-size: 11px;
  font-weight: 600;
  padding: 3px 10px;
}
QToolButton#TagFilterButton, QToolBar#MainToolbar QToolButton#TagFilterButton {
  background-color: #ffffff;
  border: 1px solid #9ca3af;
  border-radius: 4px;
  padding: 4px 8px;
}
QToolButton#TagFilterButton:hover {
  background-color: #f3f4f6;
}
QToolButton#TagFilterButton::menu-indicator {
  image: none;
  width: 0px;
}
QFrame#TagColorIndicator {
  min-width: 12px;
  max-width: 12px;
  min-height: 12px;
  max-height: 12px;
  border-radius: 2px;
}
QCheckBox#TagCheckbox {
  spacing: 6px;
  padding: 2px 0px;
}

/* Welcome panel of an empty library */
QFrame#WelcomePanel {
  background-color: #f3f4f6;
  border: 2px dashed #d1d5db;
  border-radius: 10px;
}
QLabel#WelcomePanelTitle {
  font-size: 18px;
  font-weight: 600;
  color: #111827;
}
QLabel#WelcomePanelSubtitle {
  font-size: 13px;
  color: #6b7280;
}
QLabel#WelcomePanelSteps {
  font-size: 13px;
  color: #374151;
}
QLabel#WelcomeStepHeading {
  font-size: 14px;
  font-weight: 600;
  color: #1f2937;
}
QLabel#WelcomeStepArrow {
  font-size: 18px;
  color: #9ca3af;
}
QLabel#WelcomeStepNumber {
  background-color: #3b82f6;
  color: #ffffff;
  font-size: 15px;
  font-weight: bold;
  border-radius: 16px;
  min-width: 32px;
  max-width: 32px;
  min-height: 32px;
  max-height: 32px;
  qproperty-alignment: AlignCenter;
}

/* Notes, drag preview, warnings */
QTextEdit#NotesEditor {
  background-color: #ffffff;
  padding: 8px;
  border: 1px solid #d1d5db;
  border-radius: 4px;
}
QTextEdit#NotesEditor:focus {
  border-color: #2563eb;
}
QLabel#DragPreview {
  background-color: rgba(249, 250, 251, 230);
  border: 1px solid #9ca3af;
  border-radius: 4px;
  padding: 4px 8px;
}
QCheckBox#WarningCheckbox {
  color: #d97706;
  font-weight: 600;
}
QCheckBox#WarningCheckbox::indicator:checked {
  background-color: #d97706;
  border-color: #d97706;
  @CHECK_IMAGE@
}

/* Headings and labels */
QLabel#HeaderTitle {
  font-size: 16px;
  font-weight: 600;
}
QLabel#HeaderSubtitle {
  font-size: 12px;
  color: #6b7280;
}
QLabel#PageTitle {
  font-size: 18px;
  font-weight: 600;
  color: #111827;
}
QLabel#SectionTitle {
  font-size: 14px;
  font-weight: 600;
  color: #374151;
}
QLabel#DialogHeader {
  font-size: 15px;
  font-weight: 600;
  color: #111827;
}
QLabel#DialogTitle {
  font-size: 16px;
  font-weight: 600;
  color: #1f2937;
}
QLabel#StatusLabel, QLabel#ItemCountLabel {
  font-size: 12px;
  color: #6b7280;
}
QLabel#InfoLabel {
  color: #4b5563;
}
QLabel#BoldLabel {
  font-weight: 600;
}
QLabel#PlaceholderLabel {
  color: #9ca3af;
  font-style: italic;
}
QLabel#PopupTitle {
  font-size: 13px;
  font-weight: 600;
}
QLabel#PopupHint {
  font-size: 11px;
  color: #6b7280;
}
QLabel#PopupValue {
  font-size: 20px;
  font-weight: bold;
  color: #2563eb;
}

/* Tool-bar and icon push buttons */
QPushButton#ToolbarAction, QPushButton#ToolbarButton {
  background-color: #ffffff;
  border: 1px solid #d1d5db;
  border-radius: 4px;
  padding: 4px 10px;
  min-height: 20px;
}
QPushButton#ToolbarAction:hover, QPushButton#ToolbarButton:hover {
  background-color: #f3f4f6;
  border-color: #9ca3af;
}
QPushButton#ToolbarPrimaryButton {
  background-color: #3b82f6;
  border: 1px solid #3b82f6;
  border-radius: 4px;
  color: #ffffff;
  font-weight: 600;
  padding: 4px 12px;
  min-height: 20px;
}
QPushButton#ToolbarPrimaryButton:hover {
  background-color: #2563eb;
  border-color: #2563eb;
}
QPushButton#IconButton, QPushButton#PlayIconButton, QPushButton#NotesIconButton,
QPushButton#NavIconButton, QPushButton#ResetIconButton, QPushButton#MetronomeIconButton {
  border: none;
  border-radius: 4px;
  padding: 4px;
  min-width: 28px;
  min-height: 24px;
  font-size: 14px;
}
QPushButton#IconButton {
  background-color: transparent;
}
QPushButton#IconButton:hover {
  background-color: #f3f4f6;
}
QPushButton#PlayIconButton {
  background-color: #10b981;
  color: #ffffff;
}
QPushButton#PlayIconButton:hover {
  background-color: #059669;
}
QPushButton#NotesIconButton {
  background-color: #fbbf24;
  color: #1f2937;
}
QPushButton#NotesIconButton:hover {
  background-color: #f59e0b;
}
QPushButton#NavIconButton {
  background-color: #3b82f6;
  color: #ffffff;
}
QPushButton#NavIconButton:hover {
  background-color: #2563eb;
}
QPushButton#ResetIconButton {
  background-color: #f97316;
  color: #ffffff;
}
QPushButton#ResetIconButton:hover {
  background-color: #d97706;
}
QPushButton#MetronomeIconButton {
  background-color: #a855f7;
  color: #ffffff;
}
QPushButton#MetronomeIconButton:hover {
  background-color: #9333ea;
}
QPushButton#IconButton:disabled, QPushButton#PlayIconButton:disabled, QPushButton#NotesIconButton:disabled,
QPushButton#NavIconButton:disabled, QPushButton#ResetIconButton:disabled,
QPushButton#MetronomeIconButton:disabled {
  background-color: #e5e7eb;
  color: #9ca3af;
}
)QSS";

// The check mark images: the ones the build put beside the executable, else drawn once per run into a
// private folder.
QString write_check_mark_images() {
  const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/check.png");
  if (QFileInfo::exists(shipped) && QFileInfo::exists(QCoreApplication::applicationDirPath() + "/check@2x.png")) {
    return shipped;
  }
  static std::unique_ptr<QTemporaryDir> folder;
  if (!folder) {
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumetto-style-XXXXXX"));
  }
  if (!folder->isValid()) return {};
  const QString path = folder->filePath(QStringLiteral("check.png"));
  for (const int scale : {1, 2}) {
    const QString file = scale == 1 ? path : folder->filePath(QStringLiteral("check@2x.png"));
    if (!draw_check_mark(scale).save(file, "PNG")) return {};
  }
  return path;
}

}  // namespace

const QString& app_style_sheet() {
  static const QString sheet = [] {
    QString text = QString::fromUtf8(STYLE_SHEET_TEMPLATE);
    const QString check = write_check_mark_images();
    const QString image_rule =
        check.isEmpty() ? QString()
                        : QStringLiteral("image: url(\"%1\");").arg(QDir::fromNativeSeparators(check));
    text.replace(QStringLiteral("@CHECK_IMAGE@"), image_rule);
    return text;
  }();
  return sheet;
}

void apply_app_style(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setStyleSheet(app_style_sheet());
}

void repolish(QWidget* widget) {
  if (widget == nullptr) return;
  QStyle* style = widget->style();
  style->unpolish(widget);
  style->polish(widget);
  widget->update();
}

void set_style_property(QWidget* widget, const char* name, const QVariant& value) {
  if (widget == nullptr) return;
  widget->setProperty(name, value);
  repolish(widget);
}

void apply_standard_margins(QLayout* layout, int margin, int spacing) {
  if (layout == nullptr) return;
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
}

QWidget* add_toolbar_spacer(QToolBar* toolbar) {
  auto* spacer = new QWidget(toolbar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar->addWidget(spacer);
  return spacer;
}

QRect get_available_screen_geometry(const QWidget* widget) {
  QScreen* screen = nullptr;
  if (widget != nullptr) {
    screen = widget->screen();
    if (screen == nullptr && widget->parentWidget() != nullptr) screen = widget->parentWidget()->screen();
  }
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

QSize cap_size_to_area(const QRect& area, int width, int height, double max_fraction) {
  if (area.isEmpty()) return QSize(width, height);
  const int max_width = static_cast<int>(area.width() * max_fraction);
  const int max_height = static_cast<int>(area.height() * max_fraction);
  return QSize(std::min(width, max_width), std::min(height, max_height));
}

QSize cap_size_to_screen(const QWidget* widget, int width, int height, double max_fraction) {
  return cap_size_to_area(get_available_screen_geometry(widget), width, height, max_fraction);
}

std::optional<QRect> fit_geometry_to_area(const QRect& geometry, const QRect& area, int default_width,
                                          int default_height, double max_fraction) {
  if (area.isEmpty()) return std::nullopt;
  const bool size_fits = geometry.width() <= area.width() && geometry.height() <= area.height();
  if (size_fits && area.contains(geometry.topLeft())) return std::nullopt;
  const QSize size = cap_size_to_area(area, default_width, default_height, max_fraction);
  const int x = area.x() + (area.width() - size.width()) / 2;
  const int y = area.y() + (area.height() - size.height()) / 2;
  return QRect(QPoint(x, y), size);
}

void ensure_geometry_on_screen(QWidget* widget, int default_width, int default_height, double max_fraction) {
  if (widget == nullptr) return;
  const auto fitted = fit_geometry_to_area(widget->geometry(), get_available_screen_geometry(widget),
                                           default_width, default_height, max_fraction);
  if (!fitted) return;
  widget->resize(fitted->size());
  widget->move(fitted->topLeft());
}

QWidget* build_dialog_header(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(12, 12, 12, 8);
  layout->setSpacing(4);
  auto* title_label = new QLabel(title, header);
  title_label->setObjectName(QStringLiteral("HeaderTitle"));
  layout->addWidget(title_label);
  if (!subtitle.isEmpty()) {
    auto* subtitle_label = new QLabel(subtitle, header);
    subtitle_label->setObjectName(QStringLiteral("HeaderSubtitle"));
    subtitle_label->setWordWrap(true);
    layout->addWidget(subtitle_label);
  }
  return header;
}

}  // namespace lumetto
