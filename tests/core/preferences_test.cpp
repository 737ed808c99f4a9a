/*
 * Checks what typed preferences read back from a settings store that is empty, holds numbers and
 * booleans as text, or was edited by hand. Tests put values in through prefs::write, or raw
 * through a handle from prefs::open, and compare what the readers make of them. The store outlives
 * a single test, so the fixture empties it first; otherwise a value left by one test would hide a
 * default expected by another. For the restore tuning, a number out of range is clamped, while
 * something that is no finite number gives the default.
 */
#include "core/preferences.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace lumetto {
namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A preference kept in a group missing from this list could carry a value over from an earlier
    // test. The sync writes the clearing out before a test opens the store again.
    for (const char* g : {prefs::group::PRACTICE_WINDOW, prefs::group::TIMER_SETTINGS, prefs::group::UPDATES,
                          prefs::group::TIMER_POSITION}) {
      auto s = prefs::open(g);
      s->clear();
      s->sync();
    }
  }
};

TEST_F(PreferencesTest, AFreshProfileYieldsEveryDefault) {
  EXPECT_TRUE(prefs::read(prefs::minimize_on_launch));
  EXPECT_FALSE(prefs::read(prefs::accessibility_prompt_shown));
  EXPECT_EQ(prefs::read(prefs::last_playlist_id), 0);
  EXPECT_TRUE(prefs::read(prefs::locked_apps).isEmpty());
  EXPECT_DOUBLE_EQ(prefs::read(prefs::restore_global_delay_sec), 2.0);
  EXPECT_EQ(prefs::read(prefs::restore_poll_interval_ms), 500);
  EXPECT_EQ(prefs::read(prefs::restore_stable_polls_required), 2);
  EXPECT_TRUE(prefs::read(prefs::desktop_cleanup_enabled));
  EXPECT_FALSE(prefs::read(prefs::timer_auto_start_on_item_launch));
  EXPECT_EQ(prefs::read(prefs::compact_spacebar_mode), "metronome_only");
  // Preferences without a default read as an empty optional, which keeps "not stored" apart from a
  // real value such as a coordinate of 0.
  EXPECT_FALSE(prefs::read(prefs::practice_window_geometry).has_value());
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 80);
  EXPECT_FALSE(prefs::read(prefs::compact_x).has_value());
  EXPECT_FALSE(prefs::read(prefs::last_check_date).has_value());
  EXPECT_EQ(prefs::read(prefs::last_notified_update_version), "");
}

// The values differ from the defaults, for example 35 against 80 and 3.5 against 2.0, so a read
// that merely fell back would fail. The delay also stays within its range of 0 to 10, since
// reading would clamp it otherwise.
TEST_F(PreferencesTest, ValuesRoundTripThroughTheStore) {
  prefs::write(prefs::metronome_volume, 35);
  prefs::write(prefs::minimize_on_launch, false);
  prefs::write(prefs::restore_global_delay_sec, 3.5);
  prefs::write(prefs::compact_x, -120);
  prefs::write(prefs::last_check_date, QString("2026-12-15"));
  QVariantMap locked{{".pdf", "Preview"}, {".gp", "Guitar Pro 8"}};
  prefs::write(prefs::locked_apps, locked);
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 35);
  EXPECT_FALSE(prefs::read(prefs::minimize_on_launch));
  EXPECT_DOUBLE_EQ(prefs::read(prefs::restore_global_delay_sec), 3.5);
  EXPECT_EQ(prefs::read(prefs::compact_x), -120);
  EXPECT_EQ(prefs::read(prefs::last_check_date), QString("2026-12-15"));
  EXPECT_EQ(prefs::read(prefs::locked_apps), locked);
  // Removing returns the key to unset; it does not store a zero.
  prefs::remove(prefs::compact_x);
  EXPECT_FALSE(prefs::read(prefs::compact_x).has_value());
}

// The preference used here defaults to true, so the rows expecting false are the ones that tell a
// converted value from a fallback.
TEST_F(PreferencesTest, BooleansStoredAsTextReadBackAsBooleans) {
  struct Case {
    QVariant stored;
    bool expected;
  };
  const std::vector<Case> cases = {
      {QString("true"), true},
      {QString("false"), false},
      {QString("True"), true},
      {true, true},
      {false, false},
      {1, true},
      {0, false},
      {QString("banana"), true},  // unreadable: the default (true)
  };
  for (const auto& c : cases) {
    {
      // The raw value goes in past prefs::write, as an edited file could hold it, and the handle
      // goes out of scope before the read.
      auto s = prefs::open(prefs::group::PRACTICE_WINDOW);
      s->setValue("minimize_on_launch", c.stored);
      s->sync();
    }
    EXPECT_EQ(prefs::read(prefs::minimize_on_launch), c.expected) << c.stored.toString().toStdString();
  }
}

// Text that parses is taken as its number. "loud" does not parse and must give the default of 80,
// not the 0 that a plain QVariant integer conversion returns on failure.
TEST_F(PreferencesTest, NumbersStoredAsTextReadBackAsNumbers) {
  {
    auto s = prefs::open(prefs::group::TIMER_SETTINGS);
    s->setValue("metronome_volume", QString("55"));
  }
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 55);
  {
    auto s = prefs::open(prefs::group::TIMER_SETTINGS);
    s->setValue("metronome_volume", QString("loud"));
  }
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 80);
}

// A hand-edited settings file cannot push the layout restore's tuning outside what the settings dialog
// offers: a value past either end reads as that end, one that is no finite number as the default.
TEST_F(PreferencesTest, RestoreTuningReadsWithinTheSettingsDialogsRanges) {
  // The rows pin these ranges: 100 to 2000 with default 500 for the poll interval, 1 to 10 with
  // default 2 for the stable polls, and 0 to 10 with default 2 for the delay. The expected value
  // is a double so that one table serves whole and fractional preferences.
  struct Case {
    const char* key;
    QVariant stored;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The text 99999999999 is finite but does not fit 32 bits, so clamping has to come before any
  // narrowing to that size. Infinity gives the default and is not pulled to the upper end.
  const std::vector<Case> cases = {
      {"restore_poll_interval_ms", 2147483647, 2000},
      {"restore_poll_interval_ms", QString("99999999999"), 2000},
      {"restore_poll_interval_ms", 5, 100},
      {"restore_poll_interval_ms", -40, 100},
      {"restore_poll_interval_ms", 750, 750},
      {"restore_poll_interval_ms", QString("nan"), 500},
      {"restore_poll_interval_ms", inf, 500},
      {"restore_stable_polls_required", 1000000, 10},
      {"restore_stable_polls_required", 0, 1},
      {"restore_stable_polls_required", 4, 4},
      {"restore_global_delay_sec", 1e300, 10},
      {"restore_global_delay_sec", -3.5, 0},
      {"restore_global_delay_sec", 4.5, 4.5},
      {"restore_global_delay_sec", QString("inf"), 2},
      {"restore_global_delay_sec", std::numeric_limits<double>::quiet_NaN(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
    {
      auto s = prefs::open(prefs::group::PRACTICE_WINDOW);
      s->setValue(c.key, c.stored);
    }
    const std::string key = c.key;
    // The preferences are typed objects, so the key text selects which one to read. A new key in
    // the table needs its own branch here, or it would be read as the global delay.
    const double read = key == "restore_poll_interval_ms" ? prefs::read(prefs::restore_poll_interval_ms)
                        : key == "restore_stable_polls_required"
                            ? prefs::read(prefs::restore_stable_polls_required)
                            : prefs::read(prefs::restore_global_delay_sec);
    EXPECT_DOUBLE_EQ(read, c.expected);
  }
}

// Each application's own restore delay is kept within 0 to 15 seconds; an entry that is no finite
// number is dropped, so that application waits the default.
TEST_F(PreferencesTest, ApplicationRestoreDelaysReadWithinZeroToFifteenSeconds) {
  {
    auto s = prefs::open(prefs::group::PRACTICE_WINDOW);
    // The delays share one stored map, so a bad entry has to be handled on its own without losing
    // its neighbours.
    QVariantMap stored;
    stored.insert("mupdf", 3.5);
    stored.insert("huge", 2.2e6);
    stored.insert("negative", -1.0);
    stored.insert("text", QString("12"));
    stored.insert("word", QString("soon"));
    stored.insert("infinite", std::numeric_limits<double>::infinity());
    stored.insert("nan", QString("nan"));
    s->setValue("app_restore_delays", stored);
  }
  auto s = prefs::open(prefs::group::PRACTICE_WINDOW);
  // Comparing whole maps also proves that "word", "infinite" and "nan" are gone. Of the rest,
  // 2.2e6 is clamped to 15, -1.0 to 0, and the text "12" is read as a number.
  const std::map<std::string, double> expected = {
      {"huge", 15.0}, {"mupdf", 3.5}, {"negative", 0.0}, {"text", 12.0}};
  EXPECT_EQ(prefs::read_app_restore_delays(*s), expected);
}

}  // namespace
}  // namespace lumetto
