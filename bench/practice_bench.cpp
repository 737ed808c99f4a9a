// The practice window on the generated library (10,000 assets, 200 playlists, one of 500 entries):
//  - start-up of the real program until its practice window (showing the 500-entry playlist, the
//    last one used) has been exposed and painted once, and its resident memory then, against the
//    minimal Qt window program doing the same;
//  - loading the 500-entry playlist into the table, and selecting an entry (its settings and notes
//    shown in the panel), against a plain QStandardItemModel in a QTableView set up the same way,
//    filled with the same rows read from the same library, and the same controls filled by hand.
// The "resident memory" pair reports MiB in the time column (so bench_main prints its ratio).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "core/database/store.h"
#include "core/shared_tables.h"
#include "support/bench_main.h"
#include "support/generated_library.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"
#include "ui/style.h"

// Measures the practice window in two ways. For start-up and memory it launches separate programs
// in a temporary home, waits for the line they print once painted, and passes the time or the
// memory on as a manual iteration time. For loading and selecting it drives a real PracticeWindow
// and a plain Qt table in this process, handling events inside the timed loop so that painting
// counts. Both sides of each in-process pair read the same library and take the same steps, so a
// change to one needs the same change in the other.
bool bench_needs_widgets() { return true; }

namespace {

using namespace lumetto;
using namespace lumetto::bench_library;

// ---- start-up, as separate processes -------------------------------------------------------------

struct Run {
  // These stay zero unless the ready line arrived; `ready` tells a real result from a failed
  // start.
  double seconds = 0;
  double resident_mib = 0;
  bool ready = false;
};

// A home whose preferences name the 500-entry playlist as the last one used.
struct BenchHome {
  // Deleted with this object, so the object must outlive the programs started with its
  // environment.
  QTemporaryDir dir;
  BenchHome() {
    QDir(dir.path()).mkpath(".config/Lumetto");
    // A local object: its destructor writes the file out, so the preference is on disk before a
    // program starts.
    QSettings prefs(dir.path() + "/.config/Lumetto/PracticeWindow.conf", QSettings::IniFormat);
    prefs.setValue("last_playlist_id", static_cast<qlonglong>(big_playlist_id()));
  }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.path() + "/.config");
    // A value inherited from the caller would point the program outside the temporary home.
    env.remove("XDG_DATA_HOME");
    env.insert("LUMETTO_REPORT_READY", "painted");
    // Without an X or Wayland display the program could not open a window, so Qt draws into memory
    // instead.
    if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY"))
      env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }
};

Run run_until_painted(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  Run run;
  QProcess p;
  p.setProcessEnvironment(env);
  const auto start = std::chrono::steady_clock::now();
  p.start(program, args);
  QByteArray out;
  while (!run.ready && p.waitForReadyRead(30000)) {
    out += p.readAllStandardOutput();
    const qsizetype at = out.indexOf("LUMETTO_READY rss_kib=");
    if (at >= 0 && out.indexOf('\n', at) > at) {
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
      // "LUMETTO_READY rss_kib=<n>", and Lumetto adds more fields after a space.
      const QByteArray kib = line.mid(line.indexOf('=') + 1).split(' ').value(0);
      run.resident_mib = kib.toDouble() / 1024.0;
      run.ready = true;
    }
  }
  p.waitForFinished(30000);
  return run;
}

// Called once per benchmark, so the warm-up and all its iterations open the same copy of the
// library.
QStringList lumetto_args() { return {"--db-path", QString::fromStdString(fresh_copy().string())}; }

template <bool Memory>
void measure_startup(benchmark::State& state, const QString& program, const QStringList& args) {
  // Both programs get the same environment, and each benchmark starts from a new home that its own
  // runs then share.
  BenchHome home;
  const QProcessEnvironment env = home.environment();
  run_until_painted(program, args, env);  // warm-up: the file cache, fonts
  for (auto _ : state) {
    const Run run = run_until_painted(program, args, env);
    if (!run.ready) state.SkipWithError("the program did not report ready");
    // Manual times are given in seconds and shown in milliseconds, so 200 MiB goes in as 0.2 and
    // is printed as 200.
    state.SetIterationTime(Memory ? run.resident_mib / 1000.0 : run.seconds);
  }
}

void startup_practice_window(benchmark::State& state) {
  measure_startup<false>(state, LUMETTO_EXECUTABLE, lumetto_args());
}
void startup_practice_window_floor(benchmark::State& state) {
  measure_startup<false>(state, LUMETTO_MINIMAL_QT_WINDOW, {});
}
void resident_memory_mib(benchmark::State& state) {
  measure_startup<true>(state, LUMETTO_EXECUTABLE, lumetto_args());
}
void resident_memory_mib_floor(benchmark::State& state) {
  measure_startup<true>(state, LUMETTO_MINIMAL_QT_WINDOW, {});
}

// ---- in the process ------------------------------------------------------------------------------

// Preferences of the in-process windows go to a scratch folder, never the user's.
void private_preferences() {
  // Static, so the folder lasts until exit. setPath() affects only QSettings objects created
  // afterwards, so this must run before a window is built.
  static QTemporaryDir dir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// Handles the events a change has posted, repaints among them; called inside a timed loop, it
// makes them part of the measurement.
void settle() { QCoreApplication::processEvents(); }

// The store is declared before the window, so the window, which refers to it, is destroyed first.
struct PracticeFixture {
  Store store{template_library().string()};
  std::unique_ptr<PracticeWindow> window;
  PracticeFixture() {
    private_preferences();
    // The style belongs to the whole application, so it is applied for the first fixture only.
    static bool styled = false;
    if (!styled) apply_app_style(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    styled = true;
    window = std::make_unique<PracticeWindow>(store);
    window->show();
    settle();
  }
};

// The floor's table: a standard model in a table view with the practice table's header set-up, and
// the panel's controls.
struct PlainTable {
  QStandardItemModel model;
  QTableView view;
  // These controls are filled but never shown, so the floor counts setting their values and not
  // painting them.
  QSpinBox minutes, bpm;
  QComboBox signature, division;
  QPlainTextEdit notes;
  PlainTable() {
    model.setHorizontalHeaderLabels({"Name", "Time", "BPM"});
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.verticalHeader()->hide();
    QHeaderView* header = view.horizontalHeader();
    header->setMinimumSectionSize(40);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    view.resize(500, 500);
    minutes.setRange(1, 120);
    bpm.setRange(40, 208);
    for (auto s : TIME_SIGNATURES) signature.addItem(QString::fromUtf8(s));
    for (auto l : SUBDIVISION_DISPLAY_LABELS) division.addItem(QString::fromUtf8(l));
    // The selection model comes from setModel(), so this has to follow it. The handler copies the
    // row's texts and the data kept on its name item into the controls, as choosing an entry does
    // in the panel.
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, &view,
                     [this](const QModelIndex& current) {
                       // Removing all the rows in fill() leaves no current row, and the items read
                       // below would not exist.
                       if (!current.isValid()) return;
                       const int row = current.row();
                       // The spin box ranges clamp what doesn't fit: an entry without values is
                       // stored as 0 and shows 1 minute and 40 BPM.
                       minutes.setValue(model.item(row, 1)->text().toInt());
                       bpm.setValue(model.item(row, 2)->text().toInt());
                       signature.setCurrentText(model.item(row, 0)->data(Qt::UserRole + 1).toString());
                       division.setCurrentText(model.item(row, 0)->data(Qt::UserRole + 2).toString());
                       notes.setPlainText(model.item(row, 0)->data(Qt::UserRole + 3).toString());
                     });
    view.show();
  }
  // Replaces all rows and then selects the first, which runs the handler above, so a load includes
  // filling the controls. With no items nothing is selected.
  void fill(const std::vector<PlaylistItem>& items) {
    const QIcon file = view.style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon folder = view.style()->standardIcon(QStyle::SP_DirIcon);
    // removeRows() deletes the old items but keeps the column headers, which clear() would drop.
    model.removeRows(0, model.rowCount());
    for (const PlaylistItem& item : items) {
      // An item without an asset is taken to have a collection; one of the two must be set.
      const std::string& name = item.asset ? item.asset->name : item.collection->name;
      auto* name_item = new QStandardItem(item.collection ? folder : file, QString::fromStdString(name));
      // The name item carries the signature, division and notes under three user roles, which must
      // match those the selection handler reads.
      name_item->setData(QString::fromStdString(item.time_signature.value_or("4/4")), Qt::UserRole + 1);
      name_item->setData(QString::fromUtf8(subdivision_label(item.metronome_subdivision.value_or(""))),
                         Qt::UserRole + 2);
      const auto& notes_text = item.asset ? item.asset->notes : item.collection->notes;
      name_item->setData(QString::fromStdString(notes_text.value_or("")), Qt::UserRole + 3);
      // The model takes ownership of the three items.
      model.appendRow({name_item, new QStandardItem(QString::number(item.practice_time.value_or(0))),
                       new QStandardItem(QString::number(item.bpm.value_or(0)))});
    }
    view.setCurrentIndex(model.index(0, 0));
  }
};

void load_500_entry_playlist(benchmark::State& state) {
  PracticeFixture f;
  for (auto _ : state) {
    f.window->load_playlist(big_playlist_id());
    settle();
  }
}

void load_500_entry_playlist_floor(benchmark::State& state) {
  private_preferences();
  Store store(template_library().string());
  PlainTable table;
  for (auto _ : state) {
    // The database read is inside the timed loop, since loading a playlist in the window starts
    // from its id too.
    table.fill(store.playlist_items(big_playlist_id()));
    settle();
  }
}

void select_entry(benchmark::State& state) {
  PracticeFixture f;
  f.window->load_playlist(big_playlist_id());
  settle();
  int row = 0;
  for (auto _ : state) {
    row = (row + 7) % kBigPlaylistEntries;
    f.window->findChild<QTableView*>(QStringLiteral("PlaylistItemsView"))
        ->setCurrentIndex(
            f.window->findChild<PracticePlaylistModel*>(QStringLiteral("PlaylistItemsModel"))->index(row, 0));
    settle();
  }
}

void select_entry_floor(benchmark::State& state) {
  private_preferences();
  Store store(template_library().string());
  PlainTable table;
  table.fill(store.playlist_items(big_playlist_id()));
  settle();
  int row = 0;
  for (auto _ : state) {
    // The same steps as in select_entry, so both sides visit the same entries in the same order.
    row = (row + 7) % kBigPlaylistEntries;
    table.view.setCurrentIndex(table.model.index(row, 0));
    settle();
  }
}

}  // namespace

// UseManualTime makes the reported figure the one given to SetIterationTime; otherwise the launch
// and shut-down of the process would be timed as a whole.
BENCHMARK(startup_practice_window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(startup_practice_window_floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(resident_memory_mib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(resident_memory_mib_floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(load_500_entry_playlist)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_500_entry_playlist_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(select_entry)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(select_entry_floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
