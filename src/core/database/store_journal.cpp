// The practice journal: one row written per practice run, and the grouped readings its window shows.
// Local days come from SQLite's 'localtime' conversion of each stored UTC start, so a run is counted
// on the musician's calendar day whatever the daylight-saving rule was on that day.

#include "core/database/store_internal.h"

namespace lumetto {

namespace {

// The range's bounds as stored UTC times: local midnight of the first day, and of the day after the
// last one. Comparing stored text against them keeps the started_at index usable.
constexpr const char* IN_RANGE =
    "r.started_at >= datetime(?1, 'utc') AND r.started_at < datetime(?2, '+1 day', 'utc')";

// Rows of deleted material stay together by what they kept.
constexpr const char* ENTRY_GROUP =
    "r.asset_id, r.collection_id, "
    "CASE WHEN r.asset_id IS NULL AND r.collection_id IS NULL THEN r.entry_type || '/' || r.entry_name END";

bool has_journal(sqlite::Connection& db) {
  auto q = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'practice_runs'");
  return q.step();
}

}  // namespace

void Store::record_practice_run(const PracticeRun& run) {
  write([&](sqlite::Connection& db) {
    db.prepare(
          "INSERT INTO practice_runs (asset_id, collection_id, playlist_id, entry_type, entry_name, "
          "started_at, seconds, tempo, completed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(run.asset_id, run.collection_id, run.playlist_id, run.entry_type, run.entry_name,
                  run.started_at, run.seconds, run.tempo, run.completed)
        .run();
  });
}

std::vector<JournalDay> Store::journal_seconds_per_day(const JournalRange& range) {
  return read([&](sqlite::Connection& db) {
    std::vector<JournalDay> days;
    if (!has_journal(db)) return days;
    auto q = db.prepare(std::string("SELECT date(r.started_at, 'localtime') AS day, sum(r.seconds) "
                                    "FROM practice_runs r WHERE ") +
                        IN_RANGE + " GROUP BY day ORDER BY day");
    q.bind_all(range.first_day, range.last_day);
    while (q.step()) days.push_back({q.text(0), q.int64(1)});
    return days;
  });
}

int Store::journal_streak(const std::string& today) {
  return read([&](sqlite::Connection& db) {
    if (!has_journal(db)) return 0;
    // One index probe per day, back to the first day without practice: a streak costs its own length,
    // never the whole history's local-time conversions.
    auto probe = db.prepare(
        "SELECT EXISTS (SELECT 1 FROM practice_runs WHERE started_at >= datetime(?1, 'utc') "
        "AND started_at < datetime(?1, '+1 day', 'utc') AND seconds > 0)");
    return journal_current_streak(
        [&](const std::string& day) {
          probe.reset();
          probe.bind(1, day);
          return probe.step() && probe.int64(0) != 0;
        },
        today);
  });
}

std::vector<JournalEntryTotal> Store::journal_entry_totals(const JournalRange& range) {
  return read([&](sqlite::Connection& db) {
    std::vector<JournalEntryTotal> totals;
    if (!has_journal(db)) return totals;
    auto q = db.prepare(std::string("SELECT r.asset_id, r.collection_id, r.entry_type, "
                                    "coalesce(a.name, c.name, r.entry_name), sum(r.seconds), count(*) "
                                    "FROM practice_runs r "
                                    "LEFT JOIN assets a ON a.id = r.asset_id "
                                    "LEFT JOIN collections c ON c.id = r.collection_id WHERE ") +
                        IN_RANGE + " GROUP BY " + ENTRY_GROUP + " ORDER BY sum(r.seconds) DESC, 4");
    q.bind_all(range.first_day, range.last_day);
    while (q.step()) {
      totals.push_back({{q.opt_int64(0), q.opt_int64(1), q.text(2), q.text(3)}, q.int64(4), q.integer(5)});
    }
    return totals;
  });
}

std::vector<JournalTagTotal> Store::journal_tag_totals(const JournalRange& range) {
  return read([&](sqlite::Connection& db) {
    std::vector<JournalTagTotal> totals;
    if (!has_journal(db)) return totals;
    // The runs in the range are summed per asset and per collection first (through the started_at
    // index), so the tags are joined to a few rows per entry rather than to every run.
    auto q = db.prepare(std::string("SELECT tag, sum(seconds), sum(runs) FROM ("
                                    "SELECT t.tag_name AS tag, r.seconds AS seconds, r.runs AS runs FROM "
                                    "(SELECT r.asset_id, sum(r.seconds) AS seconds, count(*) AS runs "
                                    "FROM practice_runs r WHERE ") +
                        IN_RANGE +
                        " AND r.asset_id IS NOT NULL GROUP BY r.asset_id) r "
                        "JOIN asset_tags t ON t.asset_id = r.asset_id "
                        "UNION ALL SELECT t.tag_name, r.seconds, r.runs FROM "
                        "(SELECT r.collection_id, sum(r.seconds) AS seconds, count(*) AS runs "
                        "FROM practice_runs r WHERE " +
                        IN_RANGE +
                        " AND r.collection_id IS NOT NULL GROUP BY r.collection_id) r "
                        "JOIN collection_tags t ON t.collection_id = r.collection_id"
                        ") GROUP BY tag ORDER BY sum(seconds) DESC, tag");
    q.bind_all(range.first_day, range.last_day);
    while (q.step()) totals.push_back({q.text(0), q.int64(1), q.integer(2)});
    return totals;
  });
}

std::vector<JournalTempoPoint> Store::journal_tempo_by_day(const JournalEntryKey& entry,
                                                           const JournalRange& range) {
  return read([&](sqlite::Connection& db) {
    std::vector<JournalTempoPoint> points;
    if (!has_journal(db)) return points;
    // SQLite takes the bare tempo column from the row that holds max(started_at): the day's last run.
    auto q =
        db.prepare(std::string("SELECT date(r.started_at, 'localtime') AS day, r.tempo, max(r.started_at) "
                               "FROM practice_runs r WHERE ") +
                   IN_RANGE +
                   " AND r.tempo IS NOT NULL AND ("
                   "(?3 IS NOT NULL AND r.asset_id = ?3) OR (?4 IS NOT NULL AND r.collection_id = ?4) OR "
                   "(?3 IS NULL AND ?4 IS NULL AND r.asset_id IS NULL AND r.collection_id IS NULL "
                   "AND r.entry_type = ?5 AND r.entry_name = ?6)) "
                   "GROUP BY day ORDER BY day");
    q.bind_all(range.first_day, range.last_day, entry.asset_id, entry.collection_id, entry.entry_type,
               entry.name);
    while (q.step()) points.push_back({q.text(0), q.integer(1)});
    return points;
  });
}

std::vector<PracticeRun> Store::list_practice_runs() {
  return read([&](sqlite::Connection& db) {
    std::vector<PracticeRun> runs;
    if (!has_journal(db)) return runs;
    auto q = db.prepare(
        "SELECT r.id, r.asset_id, r.collection_id, r.playlist_id, r.entry_type, r.entry_name, r.started_at, "
        "r.seconds, r.tempo, r.completed, datetime(r.started_at, 'localtime'), coalesce(p.name, '') "
        "FROM practice_runs r LEFT JOIN playlists p ON p.id = r.playlist_id ORDER BY r.started_at, r.id");
    while (q.step()) {
      PracticeRun run;
      run.id = q.int64(0);
      run.asset_id = q.opt_int64(1);
      run.collection_id = q.opt_int64(2);
      run.playlist_id = q.opt_int64(3);
      run.entry_type = q.text(4);
      run.entry_name = q.text(5);
      run.started_at = q.text(6);
      run.seconds = q.integer(7);
      run.tempo = q.opt_int(8);
      run.completed = q.int64(9) != 0;
      run.started_local = q.text(10);
      run.playlist_name = q.text(11);
      runs.push_back(std::move(run));
    }
    return runs;
  });
}

}  // namespace lumetto
