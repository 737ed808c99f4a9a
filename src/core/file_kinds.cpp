#include "core/file_kinds.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <algorithm>
#include <array>
#include <utility>

namespace lumetto {

namespace {

// Kinds that do not depend on what the platform's MIME table happens to contain: the formats
// musicians practise from most, named the same on every machine.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> FIXED_KINDS{{
    {".gp", "application/x-guitar-pro"},
    {".gp3", "application/x-guitar-pro"},
    {".gp4", "application/x-guitar-pro"},
    {".gp5", "application/x-guitar-pro"},
    {".gp8", "application/x-guitar-pro"},
    {".gpx", "application/x-guitar-pro"},
    {".xsc", "application/x-transcribe"},
    {".xsr", "application/x-transcribe"},
    {".pdf", "application/pdf"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/x-wav"},
    {".aif", "audio/x-aiff"},
    {".aiff", "audio/x-aiff"},
    {".avi", "video/x-msvideo"},
    {".mov", "video/quicktime"},
    {".mp4", "video/mp4"},
}};

constexpr std::array<std::string_view, 2> OTHER_AUDIO{".m4a", ".flac"};
constexpr std::string_view OTHER_VIDEO = ".mkv";
constexpr std::string_view OCTET_STREAM = "application/octet-stream";

std::string_view last_component(std::string_view path) {
#ifdef _WIN32
  const std::size_t sep = path.find_last_of("/\\");
#else
  const std::size_t sep = path.rfind('/');
#endif
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// The platform table's type for the file name alone (the file is never read); empty when unknown.
std::string platform_mime_type(std::string_view path) {
  static const QMimeDatabase database;
  const std::string_view name = last_component(path);
  const QMimeType type = database.mimeTypeForFile(
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return {};
  return type.name().toStdString();
}

}  // namespace

bool is_web_address(std::string_view path) {
  return path.starts_with("http://") || path.starts_with("https://") || path.starts_with("www.");
}

bool is_typed_web_address(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

std::string file_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot);
  return QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())).toLower().toStdString();
}

std::string detect_kind(std::string_view path) {
  const std::string ext = file_extension(path);
  for (const auto& [fixed_ext, kind] : FIXED_KINDS) {
    if (ext == fixed_ext) return std::string(kind);
  }
  const std::string platform = platform_mime_type(path);
  if (std::find(OTHER_AUDIO.begin(), OTHER_AUDIO.end(), ext) != OTHER_AUDIO.end()) {
    return platform.empty() ? "audio/*" : platform;
  }
  if (ext == OTHER_VIDEO) return platform.empty() ? "video/*" : platform;
  return platform.empty() ? std::string(OCTET_STREAM) : platform;
}

}  // namespace lumetto
