// The running time of the open event, the announcements, and the timed work
// of the key waits.
#include "app/running_time.h"

#include <string>

#include "app/alarm.h"
#include "app/elapsed_time.h"
#include "app/events_file.h"
#include "console/console.h"
#include "platform/platform.h"
#include "recorded/number_words.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "speech/speak_text.h"

namespace app {

namespace {

struct TimedWorkState {
  int settingMinutes = 0;     // "ANUNCIO"; 0: none
  int intervalMinutes = 0;    // in use this run; 0: announcements off
  bool awaitingCommand = false;
  // The event the announcements count for (its start) and the last multiple
  // of the interval announced.
  std::optional<std::int64_t> countedStart;
  std::int64_t lastMark = 0;
};
TimedWorkState g_timed;

bool EventOpen() { return Events().log.openFlag != 0; }

std::int64_t StartSerial() { return SerialHundredths(Events().log.startStamp); }

std::int64_t IntervalHundredths() { return static_cast<std::int64_t>(g_timed.intervalMinutes) * kHundredthsPerMinute; }

// The next announcement of the open event: due when the running time reached
// a multiple of the interval not yet announced. A new event (or one found
// open at start) counts from the multiple it has reached.
bool AnnouncementDue(std::int64_t now) {
  if (g_timed.intervalMinutes == 0 || !EventOpen()) return false;
  const std::int64_t start = StartSerial();
  const std::int64_t elapsed = now - start;
  if (elapsed < 0) return false;
  const std::int64_t mark = elapsed / IntervalHundredths();
  if (g_timed.countedStart != start) {
    g_timed.countedStart = start;
    g_timed.lastMark = mark;
    return false;
  }
  return mark > g_timed.lastMark;
}

std::optional<std::int64_t> NextAnnouncement() {
  if (!g_timed.awaitingCommand || g_timed.intervalMinutes == 0 || !EventOpen()) return std::nullopt;
  if (g_timed.countedStart != StartSerial()) return std::nullopt;
  return StartSerial() + (g_timed.lastMark + 1) * IntervalHundredths();
}

void SayRunningTime(const Duration& d) {
  console::WriteLine("Evento aberto h\xE1 " + WrittenDuration(d));
  speech::PlayPrompt("tbeabeha");
  if (d == Duration{}) {
    recorded::SpeakNumberWords(recorded::NumberToWords(0), false);
    speech::PlayPrompt("tbsegus");
    return;
  }
  SpeakDuration(d);
}

// Speaks the running time at a multiple of the interval, after whatever is
// being said; a key waiting first takes its turn instead.
bool Announce(std::int64_t now) {
  speech::WaitWhileSpeechBusy();
  if (console::KeyWaiting()) return false;
  const std::int64_t elapsed = now - StartSerial();
  g_timed.lastMark = elapsed / IntervalHundredths();
  if (console::CursorColumn() > 1) console::WriteLine();
  SayRunningTime(DurationOfHundredths(elapsed / 100 * 100));
  return true;
}

void ScheduleWake() {
  std::optional<std::int64_t> next = AlarmEnd();
  if (const std::optional<std::int64_t> announcement = NextAnnouncement()) {
    next = next ? std::min(*next, *announcement) : *announcement;
  }
  if (!next) {
    platform::CancelWakeTimer();
    return;
  }
  const std::int64_t wait = std::max<std::int64_t>(*next - NowSerialHundredths(), 0);
  platform::SetWakeTimer(static_cast<std::uint64_t>(wait) * 10);
}

}  // namespace

std::optional<int> ParseAnnouncementMinutes(std::string_view value) {
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  if (value.size() > 4) return std::nullopt;
  int minutes = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    minutes = minutes * 10 + (c - '0');
  }
  if (minutes > kMaxAnnouncementMinutes) return std::nullopt;
  return minutes;
}

void StartTimedWork() {
  g_timed = TimedWorkState{};
  const std::string value = speech::LookupSetting("TEMBRIKA", "ANUNCIO");
  if (const std::optional<int> minutes = ParseAnnouncementMinutes(value)) {
    g_timed.settingMinutes = *minutes;
  } else {
    const std::string text = "ANUNCIO inv\xE1lido em TALIRA.INI: " + value + "; an\xFAncios desligados.";
    console::WriteLine(text);
    speech::SpeakText(text);
  }
  g_timed.intervalMinutes = g_timed.settingMinutes;
  LoadAlarm();
  console::SetKeyWaitHook(RunTimedWork);
}

void StopTimedWork() {
  console::SetKeyWaitHook({});
  platform::CancelWakeTimer();
}

void RunningTimeCommand() {
  if (!EventOpen()) {
    console::WriteLine("Nenhum evento aberto");
    speech::PlayPrompt("tbnenabe");
    return;
  }
  const std::int64_t elapsed = NowSerialHundredths() - StartSerial();
  if (elapsed < 0) {
    // The clock went back: the event stays open; F7 will ask what to do.
    console::WriteLine("erro de sequ\xEAncia de data ou hora");
    speech::PlayPrompt("tberrodh");
    return;
  }
  SayRunningTime(DurationOfHundredths(elapsed));
}

void AnnouncementsCommand() {
  if (g_timed.intervalMinutes != 0) {
    g_timed.intervalMinutes = 0;
    console::WriteLine("An\xFAncios desligados");
    speech::PlayPrompt("tbanudes");
    return;
  }
  g_timed.intervalMinutes = g_timed.settingMinutes != 0 ? g_timed.settingMinutes : kDefaultAnnouncementMinutes;
  g_timed.countedStart.reset();  // count from the multiple reached now
  const int n = g_timed.intervalMinutes;
  console::WriteLine("An\xFAncios ligados: a cada " + std::to_string(n) + " min");
  speech::PlayPrompt("tbanulig");
  recorded::SpeakNumberWords(recorded::NumberToWords(n), false);
  speech::PlayPrompt(n == 1 ? "tbminu" : "tbminus");
}

AwaitingCommand::AwaitingCommand() { g_timed.awaitingCommand = true; }
AwaitingCommand::~AwaitingCommand() { g_timed.awaitingCommand = false; }

bool RunTimedWork() {
  const std::int64_t now = NowSerialHundredths();
  bool wrote = false;
  if (const std::optional<std::int64_t> end = AlarmEnd(); end && now >= *end) {
    RingAlarm();
    wrote = true;
  } else if (g_timed.awaitingCommand && AnnouncementDue(now)) {
    wrote = Announce(now);
  }
  ScheduleWake();
  return wrote;
}

void ResetTimedWorkForTests() {
  g_timed = TimedWorkState{};
  ResetAlarmForTests();
}

}  // namespace app
