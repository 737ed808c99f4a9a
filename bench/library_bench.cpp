// The library window on the generated library (10,000 assets, 500 collections of about 20 files):
//  - building the window and showing it (the table filled, the first picture painted), against a plain
//    QSortFilterProxyModel over a QStandardItemModel holding the same rows (read from the same
//    library), in a QTableView set up the same way;
//  - one keystroke in the search field re-filtering the table, against the same proxy's fixed-string
//    filter on the same text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "core/database/store.h"
#include "support/bench_main.h"
#include "support/widget_bench.h"
#include "support/generated_library.h"
#include "ui/library/library_window.h"
#include "ui/style.h"

bool bench_needs_widgets() { return true; }

namespace {

using namespace lumetto;
using namespace lumetto::bench_library;

// Two texts a keystroke apart: "piece 12" and, one more digit, "piece 123".
const QString SHORTER = QStringLiteral("piece 12");
const QString LONGER = QStringLiteral("piece 123");

using bench_support::private_preferences;
using bench_support::styled;

void settle() { QCoreApplication::processEvents(); }

// The floor: the same rows in a standard model behind a sort-filter proxy, in a table view with the
// library table's header set-up.
struct PlainLibrary {
  QStandardItemModel model;
  QSortFilterProxyModel proxy;
  QTableView view;

  explicit PlainLibrary(Store& store) {
    model.setHorizontalHeaderLabels({"Type", "Name", "Minutes"});
    const QIcon file = view.style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon folder = view.style()->standardIcon(QStyle::SP_DirIcon);
    for (const Asset& asset : store.list_assets()) {
      model.appendRow({new QStandardItem(file, QString()),
                       new QStandardItem(QString::fromStdString(asset.name)),
                       new QStandardItem(QString::number(asset.practice_time.value_or(0)))});
    }
    // The collections' file counts in one query: the cheapest way to the same figures.
    std::map<std::int64_t, int> counts;
    sqlite3* db = open_raw(store.db_path());
    sqlite3_stmt* count =
        prepare(db, "SELECT collection_id, COUNT(*) FROM collection_items GROUP BY collection_id");
    while (sqlite3_step(count) == SQLITE_ROW)
      counts[sqlite3_column_int64(count, 0)] = sqlite3_column_int(count, 1);
    sqlite3_finalize(count);
    sqlite3_close(db);
    for (const Collection& collection : store.list_collections()) {
      model.appendRow({new QStandardItem(folder, QString()),
                       new QStandardItem(QStringLiteral("%1 (%2 files)")
                                             .arg(QString::fromStdString(collection.name))
                                             .arg(counts[collection.id])),
                       new QStandardItem(QString::number(collection.practice_time.value_or(0)))});
    }
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    view.setModel(&proxy);
    view.setAlternatingRowColors(true);
    view.setIconSize(QSize(16, 16));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.verticalHeader()->hide();
    QHeaderView* header = view.horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 80);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, 80);
    view.resize(1100, 700);
  }
};

void build_and_show_library_window(benchmark::State& state) {
  private_preferences();
  styled();
  Store store(template_library().string());
  for (auto _ : state) {
    auto window = std::make_unique<LibraryWindow>(store);
    window->show();
    settle();
    state.PauseTiming();
    window.reset();
    settle();
    state.ResumeTiming();
  }
}

void build_and_show_library_window_floor(benchmark::State& state) {
  private_preferences();
  styled();
  Store store(template_library().string());
  for (auto _ : state) {
    auto plain = std::make_unique<PlainLibrary>(store);
    plain->view.show();
    settle();
    state.PauseTiming();
    plain.reset();
    settle();
    state.ResumeTiming();
  }
}

void search_keystroke(benchmark::State& state) {
  private_preferences();
  styled();
  Store store(template_library().string());
  LibraryWindow window(store);
  window.show();
  QLineEdit* search = window.findChild<QLineEdit*>(QLatin1String(LibraryWindow::SEARCH_NAME));
  search->setText(SHORTER);
  settle();
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    window.findChild<QLineEdit*>(QLatin1String(LibraryWindow::SEARCH_NAME))
        ->setText(longer ? LONGER : SHORTER);
    settle();
  }
}

void search_keystroke_floor(benchmark::State& state) {
  private_preferences();
  styled();
  Store store(template_library().string());
  PlainLibrary plain(store);
  plain.view.show();
  plain.proxy.setFilterFixedString(SHORTER);
  settle();
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    plain.proxy.setFilterFixedString(longer ? LONGER : SHORTER);
    settle();
  }
}

}  // namespace

BENCHMARK(build_and_show_library_window)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(build_and_show_library_window_floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(search_keystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search_keystroke_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
