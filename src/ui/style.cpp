#include "ui/style.h"

#include "core/logging.h"
#include "ui/check_mark.h"
#include "ui/own_icons.h"
#include "ui/resource_files.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QSizePolicy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace lumetto {

namespace {

// The look lives in a style sheet resource so a change to it is reviewed as a style sheet. Its
// "@CHECK_IMAGE@" placeholder becomes the check mark drawn into checked boxes.
constexpr const char* STYLE_SHEET_RESOURCE = ":/style/lumetto.qss";

// The check mark images: the ones the build put beside the executable, else drawn once per run into a
// private folder.
QString write_check_mark_images() {
  // The sheet names only check.png; Qt finds the @2x file beside it by name on high-density
  // screens, so the shipped image is used only when both are there.
  const QString shipped = find_resource_file(QStringLiteral("check.png"));
  if (!shipped.isEmpty() &&
      QFileInfo::exists(QFileInfo(shipped).dir().filePath(QStringLiteral("check@2x.png")))) {
    return shipped;
  }
  // Static because QTemporaryDir deletes its folder when destroyed, while the sheet refers to the
  // images by path for as long as the program runs.
  static std::unique_ptr<QTemporaryDir> folder;
  if (!folder) {
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumetto-style-XXXXXX"));
  }
  if (!folder->isValid()) return {};
  const QString path = folder->filePath(QStringLiteral("check.png"));
  for (const int scale : {1, 2}) {
    const QString file = scale == 1 ? path : folder->filePath(QStringLiteral("check@2x.png"));
    // One failed save gives up the pair; the empty path makes app_style_sheet() leave the image
    // rule out.
    if (!draw_check_mark(scale).save(file, "PNG")) return {};
  }
  return path;
}

// Fusion, with the standard pictures of the first window drawn by the program (own_icons.h).
class LumettoStyle : public QProxyStyle {
 public:
  explicit LumettoStyle(QStyle* fusion) : QProxyStyle(fusion) {}

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (std::optional<QIcon> own = own_standard_icon(which)) return *own;
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

const QString& app_style_sheet() {
  // Runs on the first call only, and a failure is kept too: the empty sheet is then returned for
  // the rest of the run.
  static const QString sheet = [] {
    QFile file(QString::fromUtf8(STYLE_SHEET_RESOURCE));
    // The sheet is compiled into the program; failing to read it means a broken build, not bad input.
    if (!file.open(QIODevice::ReadOnly)) {
      console_print("The application style sheet is missing from this build; using the plain look.");
      return QString();
    }
    QString text = QString::fromUtf8(file.readAll());
    const QString check = write_check_mark_images();
    // Without an image the placeholder is replaced by nothing, so the token never reaches Qt's
    // style sheet parser.
    const QString image_rule =
        check.isEmpty() ? QString()
                        : QStringLiteral("image: url(\"%1\");").arg(QDir::fromNativeSeparators(check));
    text.replace(QStringLiteral("@CHECK_IMAGE@"), image_rule);
    return text;
  }();
  return sheet;
}

void apply_app_style(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    app.setStyle(new LumettoStyle(fusion));
  app.setStyleSheet(app_style_sheet());
}

void repolish(QWidget* widget) {
  if (widget == nullptr) return;
  QStyle* style = widget->style();
  // Selectors are matched while a widget is polished, so the old match has to be undone before the
  // new one is made; update() then schedules the repaint.
  style->unpolish(widget);
  style->polish(widget);
  widget->update();
}

void set_style_property(QWidget* widget, const char* name, const QVariant& value) {
  if (widget == nullptr) return;
  // The same value matches the same rules: a re-polish (the style sheet's rules looked up again)
  // would change nothing, and selecting an entry sets several such properties.
  if (widget->property(name) == value) return;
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
  // The expanding width takes up the free space, which pushes later actions to the far end.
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

// Only shrinks, and treats each side by itself, so proportions may change. In a 1000 x 800 area
// with 0.9 the limits are 900 and 720, and 1200 x 500 becomes 900 x 500.
QSize cap_size_to_area(const QRect& area, int width, int height, double max_fraction) {
  if (area.isEmpty()) return QSize(width, height);
  const int max_width = static_cast<int>(area.width() * max_fraction);
  const int max_height = static_cast<int>(area.height() * max_fraction);
  return QSize(std::min(width, max_width), std::min(height, max_height));
}

QSize cap_size_to_screen(const QWidget* widget, int width, int height, double max_fraction) {
  return cap_size_to_area(get_available_screen_geometry(widget), width, height, max_fraction);
}

// Tries the mildest change first: none, then a move, then the default size. An empty area, as when
// there is no screen, also means no change.
std::optional<QRect> fit_geometry_to_area(const QRect& geometry, const QRect& area, int default_width,
                                          int default_height, double max_fraction) {
  if (area.isEmpty()) return std::nullopt;
  const bool size_fits = geometry.width() <= area.width() && geometry.height() <= area.height();
  if (size_fits && area.contains(geometry)) return std::nullopt;
  if (size_fits && area.contains(geometry.topLeft())) {
    // Pulled back by what runs past the right and bottom edges; the size fits, so the corner stays in.
    QRect moved = geometry;
    // QRect::right() is left + width - 1, hence the + 1. In an area of 1000 x 800 at the origin, a
    // 400 x 300 window at (700, 300) moves to (600, 300).
    moved.moveLeft(std::min(geometry.left(), area.right() + 1 - geometry.width()));
    moved.moveTop(std::min(geometry.top(), area.bottom() + 1 - geometry.height()));
    return moved;
  }
  // Reached when the window is too large or its corner lies outside. In that same area a default
  // of 600 x 400 lands at (200, 200).
  const QSize size = cap_size_to_area(area, default_width, default_height, max_fraction);
  const int x = area.x() + (area.width() - size.width()) / 2;
  const int y = area.y() + (area.height() - size.height()) / 2;
  return QRect(QPoint(x, y), size);
}

void ensure_geometry_on_screen(QWidget* widget, int default_width, int default_height, double max_fraction) {
  if (widget == nullptr) return;
  const auto fitted = fit_geometry_to_area(widget->geometry(), get_available_screen_geometry(widget),
                                           default_width, default_height, max_fraction);
  // Nothing to correct, so the restored geometry is left untouched.
  if (!fitted) return;
  widget->resize(fitted->size());
  widget->move(fitted->topLeft());
}

void center_on_screen(QWidget* widget, double max_fraction) {
  if (widget == nullptr) return;
  const QRect area = get_available_screen_geometry(widget);
  if (area.isEmpty()) return;
  // Starts from the widget's present size, so a window has to be given its wanted size before it
  // is centred.
  const QSize size = cap_size_to_area(area, widget->width(), widget->height(), max_fraction);
  widget->setGeometry(area.x() + (area.width() - size.width()) / 2,
                      area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

// The labels belong to the header and the header to `parent`; with a null parent, the caller has
// to place it in a layout or delete it. The object names are what style sheet rules can select the
// labels by.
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

QToolBar* add_main_toolbar(QMainWindow* window) {
  auto* toolbar = new QToolBar(QStringLiteral("Main"), window);
  // QMainWindow::saveState() and restoreState() identify a tool bar by this name, so changing it
  // loses the saved position.
  toolbar->setObjectName(QStringLiteral("MainToolbar"));
  toolbar->setMovable(true);
  toolbar->setFloatable(false);
  toolbar->setIconSize(QSize(16, 16));
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  window->addToolBar(toolbar);
  return toolbar;
}

}  // namespace lumetto
