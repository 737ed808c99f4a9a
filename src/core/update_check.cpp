#include "core/update_check.h"

#include <QFile>
#include <QUrl>
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/logging.h"
#include "core/modules.h"
#include "core/network_access.h"

namespace lumetto {

namespace {

// A decimal integer as the feed writes it: optional blanks, an optional sign and ASCII digits. A number
// too large for 64 bits is treated as not an integer, so a hostile feed cannot make it "newer".
std::optional<long long> to_integer(QString piece) {
  piece = piece.trimmed();
  if (piece.isEmpty()) return std::nullopt;
  const std::string text = piece.toStdString();
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
  if (*begin == '+') return std::nullopt;
  long long value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool is_ascii_digits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

const nlohmann::json& empty_object() {
  static const nlohmann::json object = nlohmann::json::object();
  return object;
}

// The object under `key`, or an empty object when it is missing or not an object.
const nlohmann::json& object_at(const nlohmann::json& object, const std::string& key) {
  const auto it = object.find(key);
  return (it != object.end() && it->is_object()) ? *it : empty_object();
}

// A text value of the feed; anything that is not text counts as missing.
std::optional<QString> text_at(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

QString text_or_empty(const nlohmann::json& object, const char* key) {
  return text_at(object, key).value_or(QString());
}

bool is_http_address(const QString& address) {
  return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
}

}  // namespace

std::vector<long long> version_tuple(const QString& version) {
  std::vector<long long> numbers;
  for (const QString& piece : version.trimmed().split(QLatin1Char('.'))) {
    const auto number = to_integer(piece);
    if (!number) return {0, 0, 0};
    numbers.push_back(*number);
  }
  return numbers;
}

long long major_of(const QString& version) {
  return to_integer(version.section(QLatin1Char('.'), 0, 0)).value_or(0);
}

UpdateResult parse_feed(const nlohmann::json& document, const QString& current_version) {
  UpdateResult result;
  if (!document.is_object()) {
    result.error = true;
    return result;
  }
  const auto running = version_tuple(current_version);

  const auto majors = document.find("majors");
  if (majors != document.end() && majors->is_object() && !majors->empty()) {
    const long long running_major = major_of(current_version);

    const nlohmann::json& same_major = object_at(*majors, std::to_string(running_major));
    const QString free_version = text_or_empty(same_major, "version");
    if (!free_version.isEmpty() && version_tuple(free_version) > running) {
      result.free_version = free_version;
      result.free_download_url = text_or_empty(same_major, "download_url");
      result.free_notes_url = text_or_empty(same_major, "release_notes_url");
    }

    std::optional<long long> best_major;
    std::string best_key;
    for (const auto& [key, value] : majors->items()) {
      if (!is_ascii_digits(key)) continue;  // "beta" and the like are not majors
      const auto number = to_integer(QString::fromStdString(key));
      if (!number || *number <= running_major) continue;
      if (!best_major || *number > *best_major) {
        best_major = number;
        best_key = key;
      }
    }
    if (best_major) {
      const nlohmann::json& entry = object_at(*majors, best_key);
      // A higher major announced without its version is still worth telling about: name the major.
      QString version = text_or_empty(entry, "version");
      result.upgrade_version = version.isEmpty() ? QString::fromStdString(best_key) : version;
      const QString upgrade_url = text_or_empty(entry, "upgrade_url");
      result.upgrade_url = upgrade_url.isEmpty() ? text_or_empty(entry, "download_url") : upgrade_url;
      result.upgrade_notes_url = text_or_empty(entry, "release_notes_url");
    }
    return result;
  }

  const QString version = text_or_empty(document, "version");
  if (!version.isEmpty() && version_tuple(version) > running) {
    result.free_version = version;
    result.free_download_url = text_or_empty(document, "download_url");
    result.free_notes_url = text_or_empty(document, "release_notes_url");
  }
  return result;
}

QString feed_link_or(const QString& link, const QString& fallback) {
  const QString trimmed = link.trimmed();
  if (trimmed.isEmpty()) return fallback;
  const QUrl url(trimmed, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty()) {
    return fallback;
  }
  return trimmed;
}

UpdateWorker::UpdateWorker(QString feed_url, QString current_version, QObject* parent, int timeout_ms)
    : QThread(parent),
      feed_url_(std::move(feed_url)),
      current_version_(std::move(current_version)),
      timeout_ms_(timeout_ms) {
  // Found here, on the thread that makes the worker: the module is loaded (once) from the GUI thread.
  if (is_http_address(feed_url_)) {
    const ModuleEntry entry = module_entry(modules::network, modules::fetch_http_entry);
    fetch_ = entry.address;
    fetch_problem_ = entry.problem;
  }
}

UpdateWorker::~UpdateWorker() {
  // The owner may close while a request is in flight; stop it rather than let Qt abort the process
  // for destroying a running thread.
  requestInterruption();
  wait();
}

void UpdateWorker::run() {
  UpdateResult result;
  try {
    const QByteArray text = is_http_address(feed_url_) ? fetch_http() : read_local_file();
    const auto document = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (document.is_discarded()) throw std::runtime_error("the feed is not valid JSON");
    if (!document.is_object()) throw std::runtime_error("the feed is not a JSON object");
    result = parse_feed(document, current_version_);
  } catch (const std::exception& e) {
    log::get(log::UPDATE_CHECK_LOGGER)->debug("Update check failed (non-critical): {}", e.what());
    result = UpdateResult{};
    result.error = true;
  }
  emit result_ready(result);
}

QByteArray UpdateWorker::fetch_http() {
  if (fetch_ == nullptr) throw std::runtime_error(fetch_problem_.toStdString());
  const HttpAnswer answer = reinterpret_cast<FetchHttp>(fetch_)(feed_url_, timeout_ms_, UPDATE_FEED_MAX_BYTES,
                                                                [this] { return isInterruptionRequested(); });
  if (answer.too_large) throw std::runtime_error("the feed is larger than 1 MiB");
  if (!answer.ok) throw std::runtime_error(answer.failure.toStdString());
  return answer.body;
}

QByteArray UpdateWorker::read_local_file() {
  QString path = feed_url_;
  if (path.startsWith(QLatin1String("file://"))) {
    path = path.mid(7);
#ifdef Q_OS_WIN
    // file:///C:/feed.json names C:/feed.json; elsewhere the third slash is the root of the path.
    if (path.size() >= 3 && path[0] == QLatin1Char('/') && path[2] == QLatin1Char(':')) path = path.mid(1);
#endif
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(
        QStringLiteral("cannot open %1: %2").arg(path, file.errorString()).toStdString());
  }
  const QByteArray text = file.read(UPDATE_FEED_MAX_BYTES + 1);
  if (text.size() > UPDATE_FEED_MAX_BYTES) throw std::runtime_error("the feed is larger than 1 MiB");
  return text;
}

}  // namespace lumetto
