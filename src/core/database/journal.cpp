// Calendar rules and the CSV form of the practice journal. Days are counted with QDate, which knows
// nothing of clocks: a day with a daylight-saving change is still one day.

#include "core/database/journal.h"

#include <QDate>
#include <QString>
#include <set>

#include "core/csv.h"

namespace lumetto {

namespace {

QDate parse_day(const std::string& day) {
  return QDate::fromString(QString::fromStdString(day), Qt::ISODate);
}

std::string day_text(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

}  // namespace

JournalRange journal_last_days(int days, const std::string& today) {
  const QDate last = parse_day(today);
  return {day_text(last.addDays(-(std::max(days, 1) - 1))), today};
}

std::vector<JournalDay> journal_day_series(const JournalRange& range,
                                           const std::vector<JournalDay>& practised) {
  std::vector<JournalDay> series;
  const QDate first = parse_day(range.first_day);
  const QDate last = parse_day(range.last_day);
  if (!first.isValid() || !last.isValid() || last < first) return series;
  series.reserve(static_cast<std::size_t>(first.daysTo(last) + 1));
  auto next = practised.begin();
  for (QDate day = first; day <= last; day = day.addDays(1)) {
    JournalDay entry{day_text(day), 0};
    // `practised` comes sorted by day; days outside the range are passed over.
    while (next != practised.end() && next->day < entry.day) ++next;
    while (next != practised.end() && next->day == entry.day) entry.seconds += (next++)->seconds;
    series.push_back(std::move(entry));
  }
  return series;
}

int journal_current_streak(const std::function<bool(const std::string&)>& practised,
                           const std::string& today) {
  QDate day = parse_day(today);
  if (!day.isValid()) return 0;
  if (!practised(today)) day = day.addDays(-1);
  int streak = 0;
  while (practised(day_text(day))) {
    ++streak;
    day = day.addDays(-1);
  }
  return streak;
}

int journal_current_streak(const std::vector<std::string>& days, const std::string& today) {
  const std::set<std::string> practised(days.begin(), days.end());
  return journal_current_streak([&](const std::string& day) { return practised.count(day) != 0; }, today);
}

std::string journal_csv(const std::vector<PracticeRun>& runs) {
  std::string out(CSV_UTF8_BOM);
  out +=
      csv_record({"Started", "Entry", "Type", "Playlist", "Seconds", "Minutes", "Tempo (BPM)", "Completed"});
  for (const PracticeRun& run : runs) {
    const QString minutes = QString::number(run.seconds / 60.0, 'f', 1);
    // Names are the musician's own text (or a shared library's): never let one be taken for a formula.
    out +=
        csv_record({run.started_local.empty() ? run.started_at : run.started_local,
                    spreadsheet_text(run.entry_name), spreadsheet_text(run.entry_type),
                    spreadsheet_text(run.playlist_name), std::to_string(run.seconds), minutes.toStdString(),
                    run.tempo ? std::to_string(*run.tempo) : std::string(), run.completed ? "yes" : "no"});
  }
  return out;
}

}  // namespace lumetto
