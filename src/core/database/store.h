#pragma once

// The one gateway to the library database. Every operation is its own short transaction: it commits
// before it returns, and when it fails nothing of it is written. Records handed out are detached
// copies. A missing id reads as absent (or an empty list) and makes an update or delete do nothing.
//
// Failures: DatabaseConstraintError (SQLite's message) when a schema rule breaks, StoreError (a
// sentence for the user) for the Store's own rules, DatabaseError for anything else SQLite reports.
// Every value reaches SQL as a bound parameter.
//
// Thread use: the program calls the Store from the GUI thread; calls from other threads are
// serialised, never interleaved.

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/errors.h"
#include "core/database/journal.h"
#include "core/database/practice_settings.h"
#include "core/database/records.h"

namespace lumetto {

namespace sqlite {
class Connection;
class Transaction;
}  // namespace sqlite

// How a tempo trainer moves the metronome: by step_bpm every every_bars bars up (or down) to
// target_bpm. Kept per asset and per collection.
struct TempoTrainerSettings {
  int step_bpm = 5;
  int every_bars = 4;
  int target_bpm = 120;
  bool enabled = true;

  friend bool operator==(const TempoTrainerSettings&, const TempoTrainerSettings&) = default;
};

// Where a window layout is stored: the asset, collection or playlist entry it belongs to and the
// layout's name ("default", "compact_timer"; absent is a name of its own).
struct WindowSnapshotKey {
  std::string ref_type;
  std::int64_t ref_id = 0;
  std::optional<std::string> snapshot_name;
};

class Store {
 public:
  // Opens (or creates) the library file, creates missing tables, adds playlists.sort_order to older
  // files and seeds the six default tags into an empty tag table. A new path or an empty file becomes
  // a new library. The file's directory must exist.
  //
  // Refused files are left exactly as they were (and so is a write-ahead log beside them):
  //  - DatabaseError with SQLite's reason when the file cannot be opened or created, is not a SQLite
  //    database, or is damaged;
  //  - StoreError "it is not a Lumetto library" for another program's database (one that holds
  //    something, but none of the library's tables).
  //
  // A library that can only be read (write-protected file or folder) is opened for reading; see
  // is_read_only().
  //
  // The health check reads every page of the file. With IntegrityCheck::alongside it runs on a thread
  // of its own while the caller goes on (start-up builds its windows meanwhile), provided the opening
  // itself writes nothing: a complete library in rollback-journal mode with nothing to roll back.
  // Anything else is checked before it is touched, as with IntegrityCheck::first. Until the verdict
  // is in, every write waits for it; a damaged file then fails every write with the check's
  // DatabaseError, which finish_integrity_check() also throws, so the caller refuses the file before
  // anything was written to it.
  enum class IntegrityCheck { first, alongside };
  explicit Store(const std::string& db_path, IntegrityCheck check = IntegrityCheck::first);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Waits for a check running alongside (nothing to wait for otherwise) and throws its DatabaseError
  // when the file is damaged; again on every later call.
  void finish_integrity_check();

  // The database file's path as given (export and import of the library copy this file).
  const std::string& db_path() const { return db_path_; }

  // True when the library could be read but not changed at opening: the file is write-protected, or
  // its folder is (every change needs a journal file beside the library). Nothing is created or
  // seeded in such a file, and every change fails with SQLite's "attempt to write a readonly
  // database". The windows tell the user once with read_only_library_notice(db_path()).
  bool is_read_only() const { return read_only_; }

  // ---- assets ----------------------------------------------------------------------------------

  // Adds files (made absolute and normalised first; web addresses are kept as they are). Paths
  // already in the library, or repeated within the call, are skipped. One commit for the whole list.
  // Returns the newly added assets in input order.
  std::vector<Asset> add_assets(const std::vector<std::string>& paths);
  // Adds one asset with the path exactly as given (web links). Absent when the path is taken.
  std::optional<Asset> add_asset(const std::string& name, const std::string& path,
                                 const std::string& kind = "url",
                                 const std::optional<std::string>& notes = std::string());
  // Ids of the assets whose normalised path matches, in input order; unknown paths are left out.
  std::vector<std::int64_t> get_assets_by_paths(const std::vector<std::string>& paths);
  // Newest first.
  std::vector<Asset> list_assets();
  std::int64_t count_assets();
  std::optional<Asset> get_asset(std::int64_t asset_id);
  // The asset whose path equals the trimmed text; absent for blank text.
  std::optional<Asset> get_asset_by_path(const std::string& path);

  // Sets the asset's minutes only; its playlist entries keep theirs.
  void update_practice_time(std::int64_t asset_id, int minutes);
  void update_asset_notes(std::int64_t asset_id, const std::optional<std::string>& notes);
  // Changes the asset's web address (trimmed). Blank text or the current address does nothing.
  // Throws StoreError "URL already exists in library as '{name}'." when another asset has it. False
  // when the asset is gone (nothing is written then).
  bool update_asset_url(std::int64_t asset_id, const std::optional<std::string>& new_url);
  // Sets the asset's time signature and that of every playlist entry pointing at it.
  void update_asset_time_signature(std::int64_t asset_id, const std::string& time_signature);
  // Sets the asset's timer mode ("countdown" or "stopwatch").
  void update_asset_timer_mode(std::int64_t asset_id, const std::string& timer_mode);
  // Deletes the asset, its tags, its collection memberships and its entries in every playlist
  // (archived ones too). Its saved window layouts stay.
  void delete_asset(std::int64_t asset_id);

  // ---- collections -----------------------------------------------------------------------------

  // Creates a collection with the members in the given order, repeated ids dropped. A taken name
  // or an unknown asset id throws DatabaseConstraintError and writes nothing.
  Collection create_collection(const std::string& name, const std::vector<std::int64_t>& asset_ids = {});
  // Newest first.
  std::vector<Collection> list_collections();
  std::optional<Collection> get_collection(std::int64_t collection_id);
  // Exact (case-sensitive) name.
  std::optional<Collection> get_collection_by_name(const std::string& name);
  // Members by position, each with its asset attached.
  std::vector<CollectionItem> get_collection_items(std::int64_t collection_id);
  // Every membership of every collection as (collection id, asset id), in no particular order: one
  // read where a window needs all collections' members (the library table's file counts).
  std::vector<std::pair<std::int64_t, std::int64_t>> list_collection_members();
  // Appends the assets that are not members yet, after the highest position.
  void add_assets_to_collection(std::int64_t collection_id, const std::vector<std::int64_t>& asset_ids);
  // Removes those memberships; the other positions are not renumbered.
  void remove_assets_from_collection(std::int64_t collection_id, const std::vector<std::int64_t>& asset_ids);
  // Deletes the collection, its tags, its memberships and its entries in every playlist; the member
  // assets stay.
  void delete_collection(std::int64_t collection_id);
  void update_collection_practice_time(std::int64_t collection_id, int minutes);
  // Sets tempo and subdivision on the collection and on every playlist entry pointing at it.
  void update_collection_metronome(std::int64_t collection_id, int bpm, const std::string& subdivision);
  void update_collection_time_signature(std::int64_t collection_id, const std::string& time_signature);
  void update_collection_timer_mode(std::int64_t collection_id, const std::string& timer_mode);
  void update_collection_notes(std::int64_t collection_id, const std::optional<std::string>& notes);

  // ---- usage -----------------------------------------------------------------------------------

  AssetUsage get_asset_usage(std::int64_t asset_id);
  // Active playlists that contain a collection containing the asset (direct entries do not count).
  std::vector<std::string> get_asset_playlists_via_collections(std::int64_t asset_id);
  // Active playlists that contain the collection.
  std::vector<std::string> get_collection_playlists(std::int64_t collection_id);

  // ---- playlists -------------------------------------------------------------------------------

  // A taken name throws DatabaseConstraintError.
  Playlist create_playlist(const std::string& name, const std::string& description = std::string());
  // False (nothing written) for a blank name, a missing playlist, or a name another playlist has
  // when both are compared with ASCII letters folded.
  bool rename_playlist(std::int64_t playlist_id, const std::optional<std::string>& new_name);
  void delete_playlist(std::int64_t playlist_id);
  // Active playlists: manual order first (sort_order ascending), then the never-reordered ones,
  // newest first.
  std::vector<Playlist> list_playlists();
  // sort_order = index in the list, for each listed playlist that exists.
  void reorder_playlists(const std::vector<std::int64_t>& playlist_ids);
  // Most recently archived first.
  std::vector<Playlist> list_archived_playlists();
  void archive_playlist(std::int64_t playlist_id);
  void restore_playlist(std::int64_t playlist_id);
  std::optional<Playlist> get_playlist(std::int64_t playlist_id);

  // ---- playlist entries ------------------------------------------------------------------------

  // Appends one entry per id ("asset" or "collection"; other types add nothing), copying the
  // target's minutes, tempo and subdivision (defaults where the target has none). An id that names
  // no asset or collection gets no entry. Throws StoreError
  // "Playlist not found." when the playlist does not exist.
  void add_to_playlist(std::int64_t playlist_id, const std::vector<std::int64_t>& item_ids,
                       const std::string& item_type = std::string(ITEM_TYPE_ASSET));
  // Entries by position with their target attached; an absent practice_time is filled from the
  // target (else 10) in the records handed out, never written back.
  std::vector<PlaylistItem> playlist_items(std::int64_t playlist_id);
  // Deletes the entries and renumbers the positions of every playlist 0, 1, 2, ...
  void delete_playlist_items(const std::vector<std::int64_t>& item_ids);
  // The entry with its target attached (practice_time as stored).
  std::optional<PlaylistItem> get_playlist_item_by_id(std::int64_t item_id);
  // The entry alone.
  std::optional<PlaylistItem> get_playlist_item(std::int64_t item_id);
  // Moves the entry to the position (clamped) and renumbers its playlist.
  void reorder_playlist_item(std::int64_t item_id, int new_position);
  // Points an "asset" entry at another existing asset; false when either is missing or the entry
  // is not an asset entry.
  bool reassign_playlist_item_asset(std::int64_t item_id, std::int64_t asset_id);
  // Sets the entry's minutes only; its asset or collection keeps its own.
  void update_playlist_item_time(std::int64_t item_id, int minutes);
  void update_playlist_item_notes(std::int64_t item_id, const std::optional<std::string>& notes);
  // Sets tempo and subdivision on the asset (if it exists) and on every "asset" entry with that id.
  void update_metronome_everywhere(std::int64_t asset_id, int bpm, const std::string& subdivision);

  // ---- tag definitions -------------------------------------------------------------------------

  // By display order.
  std::vector<TagDefinition> list_tag_definitions();
  std::optional<TagDefinition> get_tag_definition(const std::string& name);
  // Stores the lower-cased name; without an order, the highest order + 1. A taken name throws
  // DatabaseConstraintError.
  TagDefinition add_tag_definition(const std::string& name,
                                   const std::optional<std::string>& color = "#999999",
                                   const std::optional<std::string>& icon = std::nullopt,
                                   std::optional<int> display_order = std::nullopt);
  // Sets each value that is passed; absent arguments leave the field alone.
  void update_tag_definition(const std::string& name, const std::optional<std::string>& color = std::nullopt,
                             const std::optional<std::string>& icon = std::nullopt,
                             std::optional<int> display_order = std::nullopt);
  // Deletes the definition and its asset assignments (collection assignments stay). Protected
  // (is_system) and missing definitions are left alone.
  void delete_tag_definition(const std::string& name);
  // Renames the definition and every asset and collection assignment in one step. Throws StoreError
  // "Tag '{new_name}' already exists." when a definition of the new name exists.
  void rename_tag(const std::string& old_name, const std::string& new_name);

  // ---- tag assignments -------------------------------------------------------------------------

  // Asset tag names are lower-cased; an unknown asset throws DatabaseConstraintError.
  void add_asset_tag(std::int64_t asset_id, const std::string& name);
  void remove_asset_tag(std::int64_t asset_id, const std::string& name);
  std::vector<std::string> get_asset_tags(std::int64_t asset_id);
  std::vector<Asset> get_assets_by_tag(const std::string& name);
  // Collection tag names are used exactly as passed.
  void add_collection_tag(std::int64_t collection_id, const std::string& name);
  void remove_collection_tag(std::int64_t collection_id, const std::string& name);
  std::vector<std::string> get_collection_tags(std::int64_t collection_id);
  std::vector<Collection> get_collections_by_tag(const std::string& name);

  // ---- window layouts --------------------------------------------------------------------------

  // Updates the layout stored under the key or creates it; returns the stored record:
  //   save_window_snapshot({"asset", 7, "default"}, layout_json).
  WindowSnapshot save_window_snapshot(const WindowSnapshotKey& key, const std::string& snapshot_data);
  std::optional<WindowSnapshot> get_window_snapshot(
      const std::string& ref_type, std::int64_t ref_id,
      const std::optional<std::string>& snapshot_name = std::nullopt);
  void delete_window_snapshot(const std::string& ref_type, std::int64_t ref_id,
                              const std::optional<std::string>& snapshot_name = std::nullopt);
  // In the window layouts of assets (and collections with a member) whose file has `extension`
  // (".pdf", any case), every window entry whose "app" is exactly old_app gets new_app. Returns the
  // number of layouts rewritten.
  int rename_app_in_snapshots(const std::string& old_app, const std::string& new_app,
                              const std::string& extension);

  // ---- tempo trainer ---------------------------------------------------------------------------

  // Settings of one asset's or collection's tempo trainer (ref_type "asset" or "collection").
  // get_ gives nothing when none are stored. save_ writes them (replacing earlier ones) and throws
  // StoreError for an unknown ref_type, a step or bar count below 1 or a target outside 20..300,
  // and DatabaseConstraintError when the asset or collection does not exist.
  std::optional<TempoTrainerSettings> get_tempo_trainer(const std::string& ref_type, std::int64_t ref_id);
  void save_tempo_trainer(const std::string& ref_type, std::int64_t ref_id,
                          const TempoTrainerSettings& settings);
  void delete_tempo_trainer(const std::string& ref_type, std::int64_t ref_id);

  // ---- learned application identities ----------------------------------------------------------

  // The stored identity object, or absent when no row has the key. Throws StoredJsonError with the
  // parser's message when the stored text is not a JSON object.
  std::optional<nlohmann::ordered_json> get_app_identity(const std::string& configured_app_key);
  // Stores the object (updating last_confirmed_at when the key exists).
  void save_app_identity(const std::string& configured_app_key, const nlohmann::ordered_json& identity);

  // ---- practice journal (store_journal.cpp) ---------------------------------------------------
  // Ranges are local calendar days; each reading is one query. A library opened read-only that was
  // made before the journal existed has no journal: it reads as empty.

  // One INSERT. started_at is UTC "YYYY-MM-DD HH:MM:SS"; id and the read-only fields are ignored.
  void record_practice_run(const PracticeRun& run);
  // Practised seconds per local day (the day a run started, even when it went on past midnight), for
  // the days of the range that have any, in day order.
  std::vector<JournalDay> journal_seconds_per_day(const JournalRange& range);
  // Current streak of practised days up to `today` (see journal_current_streak).
  int journal_streak(const std::string& today);
  // Per entry within the range, most practised first.
  std::vector<JournalEntryTotal> journal_entry_totals(const JournalRange& range);
  // Per tag the entry carries now, within the range, most practised first.
  std::vector<JournalTagTotal> journal_tag_totals(const JournalRange& range);
  // The entry's tempo per day within the range, in day order; runs without a tempo are left out.
  std::vector<JournalTempoPoint> journal_tempo_by_day(const JournalEntryKey& entry,
                                                      const JournalRange& range);
  // Every run, oldest first, with its local start and playlist name filled in.
  std::vector<PracticeRun> list_practice_runs();

  // ---- unit of work ----------------------------------------------------------------------------

  // A transaction held open for a caller that changes fields no named operation covers (the batch
  // editor's name, practice_time and notes). Nothing is written until commit(); a Session dropped
  // without commit() rolls back. While it is open, Store operations called on the same thread join
  // its transaction. Only one Session exists at a time; other threads wait for it.
  class Session {
   public:
    Session(Session&& other) noexcept;
    Session& operator=(Session&&) = delete;
    ~Session();

    std::optional<Asset> get_asset(std::int64_t asset_id);
    std::optional<Collection> get_collection(std::int64_t collection_id);
    // Writes the record's own columns (all but id and created_at) to the row with its id.
    void save(const Asset& asset);
    void save(const Collection& collection);
    void commit();
    void rollback();

   private:
    friend class Store;
    explicit Session(Store& store);
    Store* store_;
    std::unique_lock<std::recursive_mutex> lock_;
    std::unique_ptr<sqlite::Transaction> tx_;  // empty once committed or rolled back
  };
  Session session();

  // Drops the shared connection; the next operation opens a fresh one (pragmas included). Left
  // alone while a Session's transaction is open. Replacing the library file needs the old one let go
  // first (Windows cannot rename over an open file).
  void close_connections();

  // After the library file was replaced (an import), this process writes nothing more: its windows
  // still hold the old library's rows, which do not belong in the new one. Every later write fails
  // with StoreError; reads go on.
  void stop_writing() { writes_stopped_ = true; }
  bool writes_stopped() const { return writes_stopped_; }

 private:
  friend class Session;

  // Run `work(connection)` as one unit of work under the store's lock, committing when it returns
  // and rolling back when it throws (defined in store_internal.h).
  template <typename Work>
  auto read(Work&& work);
  template <typename Work>
  auto write(Work&& work);

  sqlite::Connection& connection();
  void open_and_prepare(IntegrityCheck check);

  std::string db_path_;
  bool read_only_ = false;
  bool writes_stopped_ = false;
  std::recursive_mutex mutex_;
  std::unique_ptr<sqlite::Connection> connection_;
  std::future<void> integrity_check_;  // valid while a check alongside has not been waited for
  std::exception_ptr integrity_failure_;
};

// What the user is told about a library that can only be read: "The library PATH is read-only:
// changes cannot be saved." (start-up's console line carries it, and the windows show it).
std::string read_only_library_notice(const std::string& db_path);

// What a write says once the library was replaced under this process (Store::stop_writing).
inline constexpr const char* WRITES_STOPPED_MESSAGE =
    "The library was replaced; this copy of Lumetto saves nothing more.";

}  // namespace lumetto
