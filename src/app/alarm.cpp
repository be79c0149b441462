// The countdown alarm: the F6 dialogue, the alarm file, and the ringing.
#include "app/alarm.h"

#include <cctype>
#include <span>
#include <vector>

#include "app/elapsed_time.h"
#include "app/events_file.h"
#include "app/program_modules.h"
#include "app/stopwatch.h"
#include "console/console.h"
#include "platform/platform.h"
#include "sound/speech_prompts.h"
#include "speech/line_editor.h"
#include "speech/speak_text.h"

namespace app {

namespace {

// The one alarm this module keeps: end is empty when none is set, otherwise the moment it rings as
// a serial count of hundredths, on the same scale as NowSerialHundredths, so now and end subtract
// directly.
struct AlarmState {
  std::optional<std::int64_t> end;  // serial hundredths
};
// Set by SetAlarm and LoadAlarm; emptied at the start of LoadAlarm, by a cancel in AlarmCommand,
// by RingAlarm and by ResetAlarmForTests.
AlarmState g_alarm;

// When ReadSpokenLine returns this code, SetAlarm leaves without setting an alarm.
constexpr int kEscCode = 27;

// The alarm's sound: three short high beeps and a long low one, twice; no
// prompt sounds like it. Each step: frequency (0: silence) and milliseconds.
struct ToneStep {
  std::uint16_t hz;
  std::uint16_t ms;
};
// Sixteen steps lasting 1200 ms and then 1080 ms, 2280 ms in all, well inside the 10 seconds
// between rings in RingAlarm.
constexpr ToneStep kAlarmTones[] = {
    {1600, 120}, {0, 80}, {1600, 120}, {0, 80}, {1600, 120}, {0, 80}, {800, 360}, {0, 240},
    {1600, 120}, {0, 80}, {1600, 120}, {0, 80}, {1600, 120}, {0, 80}, {800, 360}, {0, 120},
};

// Waits ms milliseconds in steps of 10, ended early by a waiting key.
bool PauseUnlessKey(int ms) {
  // Looks for a key before each 10 ms pause, so a 120 ms step is 12 pauses and a length that is
  // not a multiple of 10 is rounded up. The key is only looked at, never taken, so RingAlarm sees
  // it too.
  for (int waited = 0; waited < ms; waited += 10) {
    if (console::KeyWaiting()) return false;
    console::Pause(10);
  }
  // A key that arrived during the last pause also counts as an interruption.
  return !console::KeyWaiting();
}

void PlayAlarmTones() {
  // The tone stops however the pause ends (a closed window ends the program
  // from inside it).
  struct ToneOff {
    ~ToneOff() { console::StopTone(); }
  };
  for (const ToneStep& step : kAlarmTones) {
    bool whole = true;
    if (step.hz != 0) {
      const ToneOff off;
      console::StartTone(step.hz);
      whole = PauseUnlessKey(step.ms);
    } else {
      whole = PauseUnlessKey(step.ms);
    }
    if (!whole) return;
  }
}

// An error about the alarm file, written and spoken, and on the standard error.
void SayFileError(const std::string& text) {
  if (console::CursorColumn() > 1) console::WriteLine();
  console::WriteLine(text);
  WriteStandardError(text + " (" + platform::NativePath(AlarmFileName()) + ")");
  speech::SpeakText(text);
}

// Writes the alarm file safely (a new file renamed over the old one).
void SaveAlarmFile(std::int64_t end) {
  const std::string text = FormatAlarmFile(end);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // A failed write leaves g_alarm as it is: the alarm still rings in this run, and only the copy
  // for the next start is lost.
  if (const int error = platform::ReplaceFile(AlarmFileName(), bytes); error != 0) {
    SayFileError("Erro de grava\xE7\xE3o no " + AlarmFileName() + ": " + platform::FileErrorText(error) +
                 ". O alarme vale s\xF3 at\xE9 o fim do programa.");
  }
}

void RemoveAlarmFile() {
  const std::string name = AlarmFileName();
  if (!platform::FileExists(name)) return;
  int error = 0;
  if (!platform::DeleteFile(name, &error)) {
    SayFileError("Erro ao apagar " + name + ": " + platform::FileErrorText(error));
  }
}

// Time left rounded up to whole seconds, as a countdown shows it.
Duration TimeLeft(std::int64_t end) {
  // A past end gives 0 rather than a negative time. Rounding up: 12345 hundredths left becomes
  // (12345 + 99) / 100 * 100 = 12400, written as 2 min 04,00 s.
  const std::int64_t left = std::max<std::int64_t>(end - NowSerialHundredths(), 0);
  return DurationOfHundredths((left + 99) / 100 * 100);
}

void SayTimeLeft(std::int64_t end) {
  const Duration left = TimeLeft(end);
  console::WriteLine("Alarme: faltam " + WrittenDuration(left));
  speech::PlayPrompt("tbalafal");
  SpeakDuration(left);
}

void SetAlarm() {
  // Asks again after every invalid answer; only a valid answer or Esc ends the loop.
  for (;;) {
    console::WriteLine("Alarme em quantos minutos?");
    speech::PlayPrompt("tbalaque");
    std::string answer;
    if (speech::ReadSpokenLine(answer) == kEscCode) return;
    if (const std::optional<std::int64_t> length = ParseAlarmAnswer(answer)) {
      g_alarm.end = NowSerialHundredths() + *length;
      SaveAlarmFile(*g_alarm.end);
      const Duration d = DurationOfHundredths(*length);
      console::WriteLine("Alarme marcado para daqui a " + WrittenDuration(d) + " (\xE0s " +
                         WrittenClockTime(StampOfSerialHundredths(*g_alarm.end)) + ")");
      speech::PlayPrompt("tbalamar");
      SpeakDuration(d);
      return;
    }
    console::WriteLine("Resposta inv\xE1lida: minutos ou minutos:segundos");
    speech::PlayPrompt("tbalainv");
  }
}

// True only for 1 to maxDigits characters, all decimal digits, so signs, blanks and an empty part
// are refused; six minute digits cap the value at 999999, far from overflowing when multiplied by
// 60.
bool AllDigits(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::int64_t DigitsValue(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

// Built from the events file's current name on each call, so after SaveEvents switches the events
// to a new name, the alarm file follows it.
std::string AlarmFileName() { return Events().fileName + kAlarmFileSuffix; }

std::optional<std::int64_t> ParseAlarmAnswer(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  answer = answer.substr(first, answer.find_last_not_of(" \t") - first + 1);
  const std::size_t colon = answer.find(':');
  const std::string_view minutesText = answer.substr(0, colon);
  std::int64_t seconds = 0;
  if (colon != std::string_view::npos) {
    const std::string_view secondsText = answer.substr(colon + 1);
    // The seconds after a colon take one or two digits, up to 59, so "5:" and "5:60" are refused.
    if (!AllDigits(secondsText, 2)) return std::nullopt;
    seconds = DigitsValue(secondsText);
    if (seconds > 59) return std::nullopt;
  }
  // Minutes may not be empty: ":30" is refused, while "0:30" is 30 seconds.
  if (!AllDigits(minutesText, 6)) return std::nullopt;
  const std::int64_t minutes = DigitsValue(minutesText);
  const std::int64_t total = minutes * 60 + seconds;
  // Range check in seconds, 1 to 604800: "0" and "0:00" are refused, "10080" is accepted and
  // "10081" is not; "2:30" is 150 s and returns 15000.
  if (total < 1 || total > kMaxAlarmMinutes * 60) return std::nullopt;
  return total * 100;
}

std::string FormatAlarmFile(std::int64_t endSerial) {
  const StartStamp s = StampOfSerialHundredths(endSerial);
  std::string out;
  for (unsigned field : {unsigned{s.year}, unsigned{s.month}, unsigned{s.day}, unsigned{s.hour},
                         unsigned{s.minute}, unsigned{s.second}, unsigned{s.hundredths}}) {
    if (!out.empty()) out += ' ';
    out += std::to_string(field);
  }
  return out + "\r\n";
}

std::optional<std::int64_t> ParseAlarmFile(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Anything but a digit, such as a sign or a letter, leaves an empty run and refuses the file,
    // as does a run of more than 5 digits or an eighth number.
    if (end == at || end - at > 5 || numbers.size() == 7) return std::nullopt;
    numbers.push_back(DigitsValue(text.substr(at, end - at)));
    at = end;
  }
  if (numbers.size() != 7) return std::nullopt;
  // Year, month, day, hour, minute, second and hundredths in the file's order; a day up to 31
  // passes here for any month and is checked below.
  const std::int64_t limits[7][2] = {{1, 1099}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}, {0, 99}};
  for (std::size_t i = 0; i < 7; ++i) {
    if (numbers[i] < limits[i][0] || numbers[i] > limits[i][1]) return std::nullopt;
  }
  StartStamp s;
  s.year = static_cast<std::uint16_t>(numbers[0]);
  s.month = static_cast<std::uint16_t>(numbers[1]);
  s.day = static_cast<std::uint16_t>(numbers[2]);
  s.hour = static_cast<std::uint16_t>(numbers[3]);
  s.minute = static_cast<std::uint16_t>(numbers[4]);
  s.second = static_cast<std::uint16_t>(numbers[5]);
  s.hundredths = static_cast<std::uint16_t>(numbers[6]);
  // SerialHundredths counts a day past the month's end into the next month, so converting back
  // gives a different stamp and the comparison below refuses it.
  const std::int64_t serial = SerialHundredths(s);
  // A day the month does not have (31 April) is not a date.
  if (StampOfSerialHundredths(serial) != s) return std::nullopt;
  return serial;
}

void LoadAlarm() {
  // Cleared first, so a missing or refused file leaves no alarm set.
  g_alarm = AlarmState{};
  const std::string name = AlarmFileName();
  platform::RemoveStaleTemporaryFiles(name);
  int openError = 0;
  std::optional<platform::InputFile> file = platform::InputFile::Open(name, &openError);
  if (!file) {
    if (!platform::IsMissingFileError(openError)) {
      SayFileError("Alarme ileg\xEDvel no " + name + ": " + platform::FileErrorText(openError));
    }
    return;
  }
  std::string text;
  std::uint8_t buffer[256];
  // The file holds one short line; anything much longer is not an alarm.
  while (text.size() <= 1024) {
    const std::size_t n = file->Read(buffer);
    if (n == 0) break;
    text.append(reinterpret_cast<const char*>(buffer), n);
  }
  file.reset();
  const std::optional<std::int64_t> end = ParseAlarmFile(text);
  if (!end) {
    // A refused file stays on disk while g_alarm stays empty, so the next alarm set with F6 writes
    // over it.
    SayFileError("Alarme ileg\xEDvel no " + name + ": o arquivo foi mantido como estava.");
    return;
  }
  const std::int64_t now = NowSerialHundredths();
  // Only an end strictly after now is pending; an end equal to now counts as already passed.
  if (*end > now) {
    g_alarm.end = end;
    SayTimeLeft(*end);
    return;
  }
  // It went off while the program was not running: say when, and forget it.
  const Duration ago = DurationOfHundredths((now - *end) / 100 * 100);
  console::WriteLine("O alarme tocou h\xE1 " + WrittenDuration(ago) + " (\xE0s " +
                     WrittenClockTime(StampOfSerialHundredths(*end)) + ")");
  speech::PlayPrompt("tbalatoc");
  SpeakDuration(ago);
  RemoveAlarmFile();
}

void AlarmCommand() {
  if (!g_alarm.end) {
    SetAlarm();
    return;
  }
  SayTimeLeft(*g_alarm.end);
  console::WriteLine("Cancelar o alarme? - sim ou nao?");
  speech::PlayPrompt("tbalacan");
  speech::PlayPrompt("tbsimnao");
  if (!ReadYes()) return;
  g_alarm.end.reset();
  RemoveAlarmFile();
  console::WriteLine("Alarme cancelado");
  speech::PlayPrompt("tbalades");
}

std::optional<std::int64_t> AlarmEnd() { return g_alarm.end; }

void RingAlarm() {
  // Forgotten and its file deleted before ringing, so the program ending during the ring leaves no
  // file for LoadAlarm to report at the next start.
  g_alarm.end.reset();
  RemoveAlarmFile();
  if (console::CursorColumn() > 1) console::WriteLine();
  console::WriteLine("Tempo esgotado \xE0s " + WrittenClockTime(StampOf(ReadClockStamp())));
  while (!console::KeyWaiting()) {
    // Each ring is timed from its own start, so rings begin every kAlarmRepeatHundredths (10 s),
    // however long the tones and the prompt take.
    const std::int64_t began = NowSerialHundredths();
    // Speech already under way finishes first, so it does not sound over the tones.
    speech::WaitWhileSpeechBusy();
    PlayAlarmTones();
    if (!console::KeyWaiting()) speech::PlayPrompt("tbesgota");
    // Silence until the next ring, unless a key comes first.
    while (!console::KeyWaiting()) {
      // Remaining silence in hundredths; for example, 600 left sets a wake timer of 6000 ms.
      const std::int64_t left = began + kAlarmRepeatHundredths - NowSerialHundredths();
      if (left <= 0) break;
      platform::SetWakeTimer(static_cast<std::uint64_t>(left) * 10);
      // Wakes on a key or on the timer; the loop then checks again which one it was.
      platform::WaitMessage(platform::WaitReason::Key);
    }
  }
  // A key can end the wait before the timer fires.
  platform::CancelWakeTimer();
  // The key only silences the alarm: both codes of a special key are taken.
  if (console::GetKey() == 0) console::GetKey();
  console::WriteLine("Alarme desligado");
  speech::PlayPrompt("tbaladsl");
}

void ResetAlarmForTests() { g_alarm = AlarmState{}; }

}  // namespace app
