// Web addresses, extensions and the kinds stored with file assets.

#include "core/file_kinds.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

TEST(FileKinds, WebAddresses) {
  struct Case {
    const char* path;
    bool web;
  };
  const Case cases[] = {
      {"http://example.com", true},
      {"https://example.com/a.pdf", true},
      {"www.example.com", true},
      {"WWW.example.com", false},
      {"HTTPS://example.com", false},
      {" https://example.com", false},
      {"ftp://example.com", false},
      {"file:///home/me/a.pdf", false},
      {"/home/me/www.notes.txt", false},
      {"https:/example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_web_address(c.path), c.web) << c.path;
}

TEST(FileKinds, Extensions) {
  struct Case {
    const char* path;
    const char* ext;
  };
  const Case cases[] = {
      {"/m/Score.PDF", ".pdf"},     {"/m/a.b/Etude.final.Gp5", ".gp5"},
      {"/m/.hidden", ""},           {"/m/noext", ""},
      {"/m/dir.d/noext", ""},       {"/m/ends.", "."},
      {"relative.MP3", ".mp3"},     {"/m/..double", ".double"},
      {"/m/ÜBUNG.ÄRGER", ".ärger"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(file_extension(c.path), c.ext) << c.path;
}

TEST(FileKinds, DetectKind) {
  struct Case {
    const char* path;
    const char* kind;  // empty: the platform's answer, whatever it is, but never empty
  };
  const Case cases[] = {
      {"/m/a.gp", "application/x-guitar-pro"},
      {"/m/a.GP3", "application/x-guitar-pro"},
      {"/m/a.gp4", "application/x-guitar-pro"},
      {"/m/a.gp5", "application/x-guitar-pro"},
      {"/m/a.gp8", "application/x-guitar-pro"},
      {"/m/a.gpx", "application/x-guitar-pro"},
      {"/m/a.xsc", "application/x-transcribe"},
      {"/m/a.XSR", "application/x-transcribe"},
      {"/m/a.pdf", "application/pdf"},
      {"/m/a.PDF", "application/pdf"},
      {"/m/a.mp3", "audio/mpeg"},
      {"/m/a.wav", "audio/x-wav"},
      {"/m/a.aif", "audio/x-aiff"},
      {"/m/a.aiff", "audio/x-aiff"},
      {"/m/a.avi", "video/x-msvideo"},
      {"/m/a.mov", "video/quicktime"},
      {"/m/a.mp4", "video/mp4"},
      {"/m/a.png", "image/png"},
      {"/m/a.unknownextension", "application/octet-stream"},
      {"/m/no extension at all", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_kind(c.path), c.kind) << c.path;

  // Audio and video formats the table may or may not know stay in their family.
  for (const char* path : {"/m/a.m4a", "/m/a.flac"})
    EXPECT_EQ(detect_kind(path).rfind("audio/", 0), 0u) << path;
  EXPECT_EQ(detect_kind("/m/a.mkv").rfind("video/", 0), 0u);
}

TEST(FileKinds, ADotFileHasNoExtensionSoTheFixedKindsDoNotApply) {
  // Named like a Guitar Pro file, but the only dot is the first character: nothing in the platform
  // table names such a file either, so it is a plain byte stream.
  for (const char* path : {"/m/.hidden", "/m/.gp5", "/m/a.b/.xsc"})
    EXPECT_EQ(detect_kind(path), "application/octet-stream") << path;
}

}  // namespace
}  // namespace lumetto
