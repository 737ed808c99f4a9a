/*
 * Resolves each practice setting separately, so one result can mix values from the entry, its
 * target and the defaults. values_of first copies an asset's or collection's fields into a
 * TargetValues, which lets combine ignore the kind of target. The public overloads differ only in
 * the entry and target they hand to combine.
 */
#include "core/database/practice_settings.h"

namespace lumetto {

namespace {

// The first value that is set; empty texts count as unset.
template <typename T>
T first_set(const std::optional<T>& entry, const std::optional<T>& target, T fallback) {
  auto is_set = [](const std::optional<T>& v) {
    // Must be decided at compile time: int has no empty(), so an ordinary if would not compile for
    // the number settings.
    if constexpr (std::is_same_v<T, std::string>) {
      return v.has_value() && !v->empty();
    } else {
      return v.has_value();
    }
  };
  if (is_set(entry)) return *entry;
  if (is_set(target)) return *target;
  return fallback;
}

// The target's side of the rule, whichever kind it is.
struct TargetValues {
  std::optional<int> minutes;
  std::optional<int> bpm;
  std::optional<std::string> subdivision;
  std::optional<std::string> time_signature;
  std::optional<std::string> timer_mode;
  std::optional<std::string> notes;
};

template <typename Target>
TargetValues values_of(const Target& t) {
  return {t.practice_time, t.default_bpm, t.metronome_subdivision, t.time_signature, t.timer_mode, t.notes};
}

PracticeSettings combine(const PlaylistItem* entry, const TargetValues& target) {
  const std::optional<int> no_int;
  const std::optional<std::string> no_text;
  PracticeSettings s;
  // A fresh s already holds the defaults, so each field serves as its own fallback: with no entry
  // minutes and 15 on the target the result is 15. A stored 0 counts as set and is kept.
  s.minutes = first_set(entry ? entry->practice_time : no_int, target.minutes, s.minutes);
  s.bpm = first_set(entry ? entry->bpm : no_int, target.bpm, s.bpm);
  s.subdivision =
      first_set(entry ? entry->metronome_subdivision : no_text, target.subdivision, s.subdivision);
  s.time_signature =
      first_set(entry ? entry->time_signature : no_text, target.time_signature, s.time_signature);
  s.timer_mode = first_set(no_text, target.timer_mode, s.timer_mode);
  if (entry) s.entry_notes = entry->notes;
  s.target_notes = target.notes;
  return s;
}

}  // namespace

PracticeSettings effective_practice_settings(const PlaylistItem& item) {
  TargetValues target;
  // The asset takes precedence if both are attached; with neither, every field of target stays
  // unset.
  if (item.asset) {
    target = values_of(*item.asset);
  } else if (item.collection) {
    target = values_of(*item.collection);
  }
  return combine(&item, target);
}

PracticeSettings effective_practice_settings(const Asset& asset) {
  return combine(nullptr, values_of(asset));
}

PracticeSettings effective_practice_settings(const Collection& collection) {
  return combine(nullptr, values_of(collection));
}

}  // namespace lumetto
