#include "core/preferences.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_FALSE(prefs::read(prefs::practice_window_geometry).has_value());
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 80);
  EXPECT_FALSE(prefs::read(prefs::compact_x).has_value());
  EXPECT_FALSE(prefs::read(prefs::last_check_date).has_value());
  EXPECT_EQ(prefs::read(prefs::last_notified_update_version), "");
}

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
  prefs::remove(prefs::compact_x);
  EXPECT_FALSE(prefs::read(prefs::compact_x).has_value());
}

TEST_F(PreferencesTest, BooleansStoredAsTextReadBackAsBooleans) {
  struct Case {
    QVariant stored;
    bool expected;
  };
  const std::vector<Case> cases = {
      {QString("true"), true}, {QString("false"), false}, {QString("True"), true},
      {true, true},            {false, false},            {1, true},
      {0, false},              {QString("banana"), true},  // unreadable: the default (true)
  };
  for (const auto& c : cases) {
    {
      auto s = prefs::open(prefs::group::PRACTICE_WINDOW);
      s->setValue("minimize_on_launch", c.stored);
      s->sync();
    }
    EXPECT_EQ(prefs::read(prefs::minimize_on_launch), c.expected) << c.stored.toString().toStdString();
  }
}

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

}  // namespace
}  // namespace lumetto
