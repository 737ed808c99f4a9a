#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>
#include <nlohmann/json.hpp>
#include <vector>

// Checking the product web site's feed for a newer build: the version arithmetic, the feed reading and
// the worker thread that fetches it. Showing the result is the interface's business (ui/update_notice).
namespace lumetto {

// What one check found. Every text is empty unless the feed offered it.
struct UpdateResult {
  // A newer build within the running major version.
  QString free_version;
  QString free_download_url;
  QString free_notes_url;
  // The newest higher major version, sold as a separate upgrade.
  QString upgrade_version;
  QString upgrade_url;
  QString upgrade_notes_url;
  // Fetching the feed failed or it was not a JSON object.
  bool error = false;

  bool has_free_update() const { return !free_version.isEmpty(); }
  bool has_upgrade() const { return !upgrade_version.isEmpty(); }
};

// How long one fetch may take in all, and how much of a feed is read: the feed is a few hundred bytes,
// so anything near the cap is not ours.
inline constexpr int UPDATE_REQUEST_TIMEOUT_MS = 5000;
inline constexpr qint64 UPDATE_FEED_MAX_BYTES = 1024 * 1024;

// Dotted version text as numbers. Text with a piece that is not an integer (such as "1.4.0-rc1") reads
// as 0.0.0, so it never counts as newer. Vectors compare element by element, and a leading part is
// the smaller (1.4 < 1.4.0).
std::vector<long long> version_tuple(const QString& version);

// The integer before the first "."; 0 when it is not one.
long long major_of(const QString& version);

// Reads a feed document against the running version. A document that is not an object is an error.
UpdateResult parse_feed(const nlohmann::json& document, const QString& current_version);

// The address to open in the browser for a link the feed gave. The feed comes from outside, so only
// http:// and https:// addresses with a host are opened; anything else (empty, file:, javascript:,
// a bare path) gives the fallback page.
QString feed_link_or(const QString& link, const QString& fallback);

// One update check: fetches the feed on its own thread and emits one result_ready, then ends.
// Addresses beginning "http://" or "https://" are fetched over HTTP; anything else names a local file
// (a "file://" prefix is allowed). The worker never touches widgets. Destroying it while it runs
// cancels the fetch and waits for the thread, so a parent closed mid-check is safe.
class UpdateWorker : public QThread {
  Q_OBJECT

 public:
  UpdateWorker(QString feed_url, QString current_version, QObject* parent = nullptr,
               int timeout_ms = UPDATE_REQUEST_TIMEOUT_MS);
  ~UpdateWorker() override;

 signals:
  void result_ready(const lumetto::UpdateResult& result);

 protected:
  void run() override;

 private:
  QByteArray fetch_http();
  QByteArray read_local_file();

  QString feed_url_;
  QString current_version_;
  int timeout_ms_;
  void* fetch_ = nullptr;  // the network module's FetchHttp (core/network_access.h), for http(s) feeds
  QString fetch_problem_;  // why there is none
};

}  // namespace lumetto

Q_DECLARE_METATYPE(lumetto::UpdateResult)
