#include "ui/timer/alarm_sound.h"

#include "core/modules.h"

namespace lumetto {

namespace {

class SilentAlarm : public AlarmSound {
 public:
  bool load(const QString&) override { return false; }
  void set_volume(float volume) override { volume_ = volume; }
  float volume() const override { return volume_; }
  void play() override {}

 private:
  float volume_ = 1.0f;
};

}  // namespace

std::unique_ptr<AlarmSound> new_alarm_sound(QString* problem) {
  const ModuleEntry entry = module_entry(modules::alarm_sound, modules::alarm_sound_entry);
  if (entry.address != nullptr) {
    if (AlarmSound* sound = reinterpret_cast<NewAlarmSound>(entry.address)())
      return std::unique_ptr<AlarmSound>(sound);
  }
  const QString why =
      entry.address != nullptr ? QStringLiteral("the sound module made no sound") : entry.problem;
  if (problem != nullptr) *problem = why;
  return std::make_unique<SilentAlarm>();
}

}  // namespace lumetto
