// The duration and metronome row the practice window and the batch editor share: the parts each asks
// for, what every control offers, and the same choices in the timer window's form.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <memory>

#include "support/fake_audio_output.h"
#include "support/widget_texts.h"
#include "ui/dialogs/practice_controls.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto {
namespace {

using testing::combo_texts;
using testing::named;

const QStringList SIGNATURES{"2/4", "3/4", "4/4", "5/4", "6/8", "7/8"};
const QStringList DIVISION_LABELS{"Quarter Notes", "Eighth Notes", "Triplets", "Sixteenth Notes"};
const QStringList DIVISION_KEYS{"quarter", "eighth", "triplet", "sixteenth"};

struct Offered {
  int minutes_min, minutes_max, bpm_min, bpm_max;
  QStringList signatures;
  QString signature;
  QStringList divisions;
};

Offered offered_by(const QSpinBox* minutes, const QSpinBox* bpm, const QComboBox* signature,
                   const QComboBox* division) {
  return {minutes->minimum(),     minutes->maximum(),       bpm->minimum(),       bpm->maximum(),
          combo_texts(signature), signature->currentText(), combo_texts(division)};
}

void expect_offers(const Offered& offered, const QStringList& divisions) {
  EXPECT_EQ(offered.minutes_min, 1);
  EXPECT_EQ(offered.minutes_max, 120);
  EXPECT_EQ(offered.bpm_min, 40);
  EXPECT_EQ(offered.bpm_max, 208);
  EXPECT_EQ(offered.signatures, SIGNATURES);
  EXPECT_EQ(offered.signature, QStringLiteral("4/4"));
  EXPECT_EQ(offered.divisions, divisions);
}

TEST(PracticeControlsRow, EachUserGetsItsPartsAndTheSameChoices) {
  {
    SCOPED_TRACE("the practice window's row");
    PracticeControlsRow row({.player = true, .volume = 65}, 5, 120);
    expect_offers(offered_by(row.minutes(), row.bpm(), row.time_signature(), row.subdivision()),
                  DIVISION_LABELS);
    EXPECT_EQ(row.minutes()->value(), 5);
    EXPECT_EQ(row.minutes()->suffix(), QStringLiteral(" min"));
    EXPECT_EQ(row.bpm()->value(), 120);
    EXPECT_EQ(row.timer_mode(), nullptr);
    ASSERT_NE(row.play_button(), nullptr);
    EXPECT_EQ(row.play_button(), named<QPushButton>(row, "MetronomePlayBtn"));
    EXPECT_EQ(row.save_button(), named<QPushButton>(row, "MetronomeSaveBtn"));
    EXPECT_EQ(row.volume()->value(), 65);
    EXPECT_EQ(row.volume_percent()->text(), QStringLiteral("65%"));
  }
  {
    SCOPED_TRACE("the batch editor's row");
    PracticeControlsRow row({.timer_mode = true, .subdivision = SubdivisionText::keys}, 10, 90);
    expect_offers(offered_by(row.minutes(), row.bpm(), row.time_signature(), row.subdivision()),
                  DIVISION_KEYS);
    EXPECT_EQ(row.minutes()->value(), 10);
    EXPECT_EQ(row.bpm()->value(), 90);
    ASSERT_NE(row.timer_mode(), nullptr);
    EXPECT_EQ(combo_texts(row.timer_mode()), (QStringList{"countdown", "stopwatch"}));
    EXPECT_EQ(row.play_button(), nullptr);
    EXPECT_EQ(row.volume(), nullptr);
    EXPECT_EQ(row.save_button(), nullptr);
    EXPECT_TRUE(row.findChildren<QSlider*>().isEmpty());
  }
  {
    SCOPED_TRACE("the timer window's form");
    TimerItemSettings item;
    item.minutes = 7;
    TimerDialog timer(item, nullptr, nullptr, std::make_shared<FakeAudioOutput>());
    expect_offers(offered_by(named<QSpinBox>(timer, "TimerMinutes"), named<QSpinBox>(timer, "TimerBpm"),
                             named<QComboBox>(timer, "TimerTimeSignature"),
                             named<QComboBox>(timer, "TimerSubdivision")),
                  DIVISION_LABELS);
  }
}

}  // namespace
}  // namespace lumetto
