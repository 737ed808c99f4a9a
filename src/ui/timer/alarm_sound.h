#pragma once

// The sound that ends the countdown. It is played with Qt Multimedia, which lives in a module of its
// own (core/modules.h) loaded when the first timer is made; this header is all the timer and the
// module share.

#include <QString>
#include <memory>

namespace lumetto {

class AlarmSound {
 public:
  virtual ~AlarmSound() = default;
  // Takes the sound from a file; false when it is not a sound this can play.
  virtual bool load(const QString& path) = 0;
  virtual void set_volume(float volume) = 0;  // 0 … 1
  virtual float volume() const = 0;
  virtual void play() = 0;
};

// The module's entry (modules::alarm_sound_entry).
using NewAlarmSound = AlarmSound* (*)();

// A sound from the module, or, when the module cannot be loaded, one that keeps its volume and plays
// nothing (the loader logs why). `problem` is told why in that case.
std::unique_ptr<AlarmSound> new_alarm_sound(QString* problem = nullptr);

}  // namespace lumetto
