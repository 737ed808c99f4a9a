// The name suggested for a web address.

#include "core/url_names.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace lumetto {
namespace {

TEST(SuggestNameFromUrl, TakesTheLastPathSegmentElseTheHost) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://example.com/files/blues_shuffle-2.pdf", "Blues Shuffle 2"},
      {"https://site.org/lessons/lesson_one.html", "Lesson One"},
      {"https://www.youtube.com/watch?v=abc123", "Watch"},
      {"https://www.example.com", "Example"},
      {"https://www.example.com///", "Example"},
      {"https://user@www.music.example.com:8080/", "Music"},
      {"www.example.com/tabs/3rd_etude", "3Rd Etude"},  // no scheme: all of it is path
      {"https://example.com/ABC", "Abc"},
      {"https://example.com/a%2Db_c", "A-B C"},  // an encoded hyphen stays a hyphen
      {"https://example.com/caf%C3%A9-au-lait.mp3", "Café Au Lait"},
      {"https://example.com/doc.final.v2", "Doc.Final"},
      {"", ""},
      {"https://", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suggest_name_from_url(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
  }
}

}  // namespace
}  // namespace lumetto
