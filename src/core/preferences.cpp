/*
 * Turns what a settings store holds into typed values, with a fallback when a value is missing or
 * does not convert. An overload that takes just a key opens that key's group for the one call and
 * passes it to the overload that takes a store, which looks up the name and converts. Ranged keys
 * and the per-application delays also go through finite_number and a clamp.
 */
#include "core/preferences.h"

#include <algorithm>
#include <cmath>

namespace lumetto::prefs {

// The group fills the application-name slot of QSettings, so equal key names in two groups, such
// as window_geometry, do not collide.
std::unique_ptr<QSettings> open(const char* group) {
  return std::make_unique<QSettings>(QString::fromLatin1(ORGANIZATION), QString::fromLatin1(group));
}

std::optional<bool> to_bool(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  // Text is matched by word because toInt fails on "true", and QVariant's own toBool would take a
  // word like "maybe" as true. Empty text is false, not unknown, so it overrides a default of
  // true.
  if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
    const QString text = value.toString().trimmed().toLower();
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0" || text.isEmpty()) return false;
    return std::nullopt;
  }
  bool ok = false;
  const int number = value.toInt(&ok);
  if (ok) return number != 0;
  return std::nullopt;
}

bool read(QSettings& s, const Key<bool>& key) {
  return to_bool(s.value(key.name)).value_or(key.default_value);
}

int read(QSettings& s, const Key<int>& key) {
  const QVariant v = s.value(key.name);
  // toInt returns 0 on failure too, so the flag is what tells a stored 0 from a value that did not
  // convert.
  bool ok = false;
  const int value = v.toInt(&ok);
  return ok ? value : key.default_value;
}

double read(QSettings& s, const Key<double>& key) {
  const QVariant v = s.value(key.name);
  bool ok = false;
  const double value = v.toDouble(&ok);
  return ok ? value : key.default_value;
}

namespace {
// The stored value as a finite number, if it is one.
std::optional<double> finite_number(const QVariant& v) {
  bool ok = false;
  const double value = v.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}
}  // namespace

// With the range 100 to 2000 and default 500, a stored 5000 gives 2000, 250.5 rounds to 251 and
// "abc" gives 500.
int read(QSettings& s, const RangedKey<int>& key) {
  const auto value = finite_number(s.value(key.name));
  if (!value) return key.default_value;
  // Clamped while still a double: a huge value never passes through int.
  return static_cast<int>(std::lround(std::clamp(*value, double(key.minimum), double(key.maximum))));
}

double read(QSettings& s, const RangedKey<double>& key) {
  const auto value = finite_number(s.value(key.name));
  return value ? std::clamp(*value, key.minimum, key.maximum) : key.default_value;
}

std::map<std::string, double> read_app_restore_delays(QSettings& s) {
  std::map<std::string, double> delays;
  const QVariantMap stored = read(s, app_restore_delays);
  for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
    if (const auto seconds = finite_number(it.value()))
      delays[it.key().toStdString()] =
          std::clamp(*seconds, APP_RESTORE_DELAY_MIN_SEC, APP_RESTORE_DELAY_MAX_SEC);
  }
  return delays;
}

QString read(QSettings& s, const Key<QString>& key) {
  const QVariant v = s.value(key.name);
  // Validity is tested, not emptiness, so a stored empty string is returned as it is.
  return v.isValid() ? v.toString() : key.default_value;
}

QVariantMap read(QSettings& s, const Key<QVariantMap>& key) {
  const QVariant v = s.value(key.name);
  // A missing key yields an invalid variant, which cannot convert to a map, so one test covers
  // both cases.
  return v.canConvert<QVariantMap>() ? v.toMap() : key.default_value;
}

// A stored 0 comes back as an optional holding 0, distinct from an absent key.
std::optional<int> read(QSettings& s, const Key<std::optional<int>>& key) {
  const QVariant v = s.value(key.name);
  bool ok = false;
  const int value = v.toInt(&ok);
  return ok ? std::optional<int>(value) : key.default_value;
}

std::optional<QString> read(QSettings& s, const Key<std::optional<QString>>& key) {
  const QVariant v = s.value(key.name);
  return v.isValid() ? std::optional<QString>(v.toString()) : key.default_value;
}

std::optional<QByteArray> read(QSettings& s, const Key<std::optional<QByteArray>>& key) {
  const QVariant v = s.value(key.name);
  return v.isValid() ? std::optional<QByteArray>(v.toByteArray()) : key.default_value;
}

// The temporary store lives until the full expression ends, so it outlasts the read, and the
// result is returned by value.
bool read(const Key<bool>& key) { return read(*open(key.group), key); }
int read(const Key<int>& key) { return read(*open(key.group), key); }
double read(const Key<double>& key) { return read(*open(key.group), key); }
QString read(const Key<QString>& key) { return read(*open(key.group), key); }
QVariantMap read(const Key<QVariantMap>& key) { return read(*open(key.group), key); }
std::optional<int> read(const Key<std::optional<int>>& key) { return read(*open(key.group), key); }
std::optional<QString> read(const Key<std::optional<QString>>& key) { return read(*open(key.group), key); }
int read(const RangedKey<int>& key) { return read(*open(key.group), key); }
double read(const RangedKey<double>& key) { return read(*open(key.group), key); }
std::optional<QByteArray> read(const Key<std::optional<QByteArray>>& key) {
  return read(*open(key.group), key);
}

}  // namespace lumetto::prefs
