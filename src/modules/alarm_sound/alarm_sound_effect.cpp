// The alarm module: the countdown's alarm played through Qt Multimedia. Nothing of Lumetto is linked
// in (ui/timer/alarm_sound.h is all it shares with the timer).

#include <QSoundEffect>
#include <QUrl>

#include "modules/module_entry.h"
#include "ui/timer/alarm_sound.h"

namespace lumetto {

namespace {

class AlarmSoundEffect : public AlarmSound {
 public:
  bool load(const QString& path) override {
    effect_.setSource(QUrl::fromLocalFile(path));
    return effect_.status() != QSoundEffect::Error;
  }
  void set_volume(float volume) override { effect_.setVolume(volume); }
  float volume() const override { return effect_.volume(); }
  void play() override { effect_.play(); }

 private:
  QSoundEffect effect_;
};

}  // namespace

}  // namespace lumetto

LUMETTO_MODULE_ENTRY lumetto::AlarmSound* lumetto_new_alarm_sound() { return new lumetto::AlarmSoundEffect; }

LUMETTO_MODULE_VERSION(lumetto_alarm_sound)
