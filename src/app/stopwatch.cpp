// The stopwatch: banner, start-up, the command loop, timing an event, the
// questions and the end of the program.
#include "app/stopwatch.h"

#include "app/elapsed_time.h"
#include "app/events_file.h"
#include "app/running_time.h"
#include "app/alarm.h"
#include "console/console.h"
#include "recorded/number_words.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "speech/speech_startup.h"

namespace app {

namespace {

// Extended codes of the keys the loops act on (the second code after 0).
constexpr std::uint8_t kScanF1 = 59;
constexpr std::uint8_t kScanF2 = 60;
constexpr std::uint8_t kScanF4 = 62;
constexpr std::uint8_t kScanF5 = 63;
constexpr std::uint8_t kScanF6 = 64;
constexpr std::uint8_t kScanF7 = 65;
constexpr std::uint8_t kScanF8 = 66;
// Esc and Enter are plain key codes, compared with the first code a key gives; the F-key codes
// above are compared only with the second code.
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kEnter = 13;

// Each message is written to the console first and then its recorded prompt is played, so the text
// is on screen while it is heard.
void Say(const char* text, const char* prompt) {
  console::WriteLine(text);
  speech::PlayPrompt(prompt);
}

void InvalidKey() { Say("tecla invalida", "tbtecinv"); }

constexpr const char* kTimedKeysHelp = "F5 (tempo do evento), F6 (alarme), F8 (anuncios)";

void MainHelp() {
  console::WriteLine("F7 assinala inicio e fim do evento");
  console::WriteLine("F4 (fala comentario)");
  console::WriteLine(kTimedKeysHelp);
  console::WriteLine("Letra (aciona memoria)");
  console::WriteLine("0 (apaga memoria), * (apaga todas as memorias)");
  console::WriteLine("F2 (salva eventos e encerra)");
  console::WriteLine("Esc (termina)");
  for (const char* prompt : {"tbaju1", "tbaju4", "tbaju5", "tbaju2", "tbaju3"}) speech::PlayPrompt(prompt);
}

// F5, F6 and F8, in both command waits; false for any other key.
bool TimedCommand(std::uint8_t scan) {
  // A true return tells the caller the key was handled, so TimeEvent's loop can go straight back
  // to waiting without reaching its own switch.
  switch (scan) {
    case kScanF5:
      RunningTimeCommand();
      return true;
    case kScanF6:
      AlarmCommand();
      return true;
    case kScanF8:
      AnnouncementsCommand();
      return true;
    default:
      return false;
  }
}

// A command key: the wait in which announcements may come.
std::uint8_t ReadCommand() {
  // The guard lives until ReadAnswer returns, so it covers only the wait for this one key;
  // TimeEvent's waits go through here too.
  const AwaitingCommand awaiting;
  return ReadAnswer();
}

// "*": clear every memory after a yes.
void AskClearAll() {
  console::WriteLine("Deseja zerar eventos? - sim ou nao?");
  speech::PlayPrompt("tbzerato");
  speech::PlayPrompt("tbsimnao");
  if (ReadYes()) ClearAllMemories();
}

// "0": free one memory.
void AskDeleteOne() {
  Say("qual a memoria a apagar?", "tbzeraum");
  // ReadAnswer upper-cases letters, so a lower-case letter names the same memory as its capital.
  const std::uint8_t key = ReadAnswer();
  if (key == kEsc) return;
  // The second code of an extended key answers nothing and is not a command.
  if (key == 0) console::GetKey();
  const int memory = MemoryOfLetter(key);
  if (memory == 0) {
    Say("Tecla invalida", "tbtecinv");
    return;
  }
  // The memory is chosen by storing it in the events, because CurrentMemory and DeleteMemory take
  // no memory argument; this must come before both calls.
  Events().currentMemory = memory;
  if (CurrentMemory().used == 0) {
    Say("nada", "tbnada");
    return;
  }
  DeleteMemory();
}

// A letter: file the last duration in a free memory, or read a used one back.
void LetterCommand(int memory) {
  // As in AskDeleteOne, the chosen memory is stored first, and the reference below then reads that
  // memory.
  Events().currentMemory = memory;
  const EventMemory& m = CurrentMemory();
  if (m.used == 0) {
    StoreLastDuration();
    return;
  }
  console::WriteLine("Evento " + std::to_string(m.order) + ": " +
                     WrittenDuration(Duration{m.days, m.hours, m.minutes, m.seconds, m.hundredths}));
  speech::PlayPrompt("tbevento");
  recorded::SpeakNumberWords(recorded::NumberToWords(m.order), false);
  speech::PlayBeep();
  SpeakDays(m.days);
  SpeakTimeParts(m.hours, m.minutes, m.seconds, m.hundredths);
}

void ExtendedCommand(std::uint8_t scan) {
  switch (scan) {
    case kScanF1:
      MainHelp();
      break;
    case kScanF2:
      // A failed save has said so; the events stay here to be saved again.
      if (!SaveEvents()) break;
      Say("Eventos guardados", "tbeguard");
      EndProgram();
    case kScanF4:
      SpeakComment();
      break;
    case kScanF7: {
      // TimeEvent may first open an event and wait for a second F7; either way it returns the
      // stamp that closes the event.
      const ClockStamp end = TimeEvent();
      CloseEvent(end);
      // The newly closed event's duration is marked as not yet filed, so a following letter on a
      // free memory has something to store.
      Events().durationFiled = false;
      break;
    }
    default:
      if (!TimedCommand(scan)) Say("Fun\xE7\xE3o invalida", "tbfuninv");
      break;
  }
}

}  // namespace

// Seven rows of 54 characters each, matching kBannerLines and kBannerWidth in the header.
const char* const kBanner[kBannerLines] = {
    "*****  *****  *   *  ****   ****   *****  *   *   *** ",
    "  *    *      ** **  *   *  *   *    *    *  *   *   *",
    "  *    *      * * *  *   *  *   *    *    * *    *   *",
    "  *    ****   *   *  ****   ****     *    **     *****",
    "  *    *      *   *  *   *  * *      *    * *    *   *",
    "  *    *      *   *  *   *  *  *     *    *  *   *   *",
    "  *    *****  *   *  ****   *   *  *****  *   *  *   *",
};

ClockStamp ReadClockStamp() {
  ClockStamp s;
  console::GetTime(s.hour, s.minute, s.second, s.hundredths);
  std::uint16_t year = 0;
  console::GetDate(year, s.month, s.day, s.dayOfWeek);
  // ClockStamp counts years from 1900, so 1900 is taken off the full year the console reports.
  s.year = static_cast<std::uint16_t>(year - 1900);
  return s;
}

std::uint8_t ReadKeyEchoed(int lineEnds) {
  const std::uint8_t key = console::GetKey();
  console::Write(std::string(1, static_cast<char>(key)));
  if (key != kEnter) speech::SpeakChar(key);
  for (int i = 0; i < lineEnds; ++i) console::WriteLine();
  // Only a..z are shifted: 's' (115) minus 32 gives 'S' (83), which is why ReadYes accepts either
  // case; digits, signs and the 0 of an extended key pass unchanged.
  if (key >= 'a' && key <= 'z') return static_cast<std::uint8_t>(key - 32);
  return key;
}

std::uint8_t ReadAnswer() {
  console::SetBackground(4);
  const std::uint8_t key = ReadKeyEchoed(1);
  console::SetBackground(0);
  return key;
}

bool ReadYes() {
  const std::uint8_t key = ReadAnswer();
  // An extended key answers 0 here; its second code is read and dropped so the next command wait
  // does not see it.
  if (key == 0) console::GetKey();
  return key == 'S';
}

void ShowBanner() {
  console::ClearScreen();
  console::SetBackground(1);
  for (const char* line : kBanner) console::WriteLine(line);
  console::SetBackground(0);
  console::ClearToLineEnd();
  console::WriteLine();
}

void ProgramStartUp(const std::vector<std::string>& arguments) {
  const std::string promptFolder = speech::LookupSetting("TEMBRIKA", "DIRTEMBRIKA");
  // Speech starts before the first prompt plays, and the prompt folder comes from the settings
  // lookup.
  speech::SpeechInit(0, promptFolder);
  speech::PlayPrompt("tbtembri");
  // The events file name must be set before LoadEvents reads that file, and timed work starts only
  // after the events are loaded.
  Events().fileName = EventsFileName(arguments);
  LoadEvents();
  StartTimedWork();
}

void CommandLoopPass() {
  console::SetBackground(1);
  console::Write("Sua opcao");
  console::SetBackground(0);
  speech::PlayPrompt("tbsuaopc");
  const std::uint8_t key = ReadCommand();
  // A 0 first code means an extended key whose second code is read at once; Esc ends the program
  // and never returns here.
  if (key == 0) {
    ExtendedCommand(console::GetKey());
  } else if (key == kEsc) {
    QuitAskingToErase();
  } else if (key == '*') {
    AskClearAll();
  } else if (key == '0') {
    AskDeleteOne();
  } else if (const int memory = MemoryOfLetter(key); memory != 0) {
    LetterCommand(memory);
  } else {
    InvalidKey();
  }
}

void CommandLoop() {
  for (;;) CommandLoopPass();
}

void RunStopwatch(const std::vector<std::string>& arguments) {
  ShowBanner();
  ProgramStartUp(arguments);
  CommandLoop();
}

ClockStamp TimeEvent() {
  ClockStamp stamp = ReadClockStamp();
  // With an event already open this F7 ends it: the stamp just read is the end, and CloseEvent
  // writes the elapsed time after "Tempo".
  if (Events().log.openFlag != 0) {
    // The elapsed time follows on this line (CloseEvent).
    console::Write("Tempo");
    speech::PlayPrompt("tbtempo");
    return stamp;
  }
  console::Write("j\xE1... ");
  speech::PlayPrompt("tbja");
  // The start stamp goes to OpenEvent before the wait, so the event counts from the F7 press and
  // not from the second F7.
  OpenEvent(stamp);
  for (;;) {
    const std::uint8_t key = ReadCommand();
    // QuitAskingToErase never returns, so Esc does not reach the invalid-key branch.
    if (key == kEsc) QuitAskingToErase();
    if (key != 0) {
      InvalidKey();
      continue;
    }
    const std::uint8_t scan = console::GetKey();
    if (TimedCommand(scan)) continue;
    switch (scan) {
      case kScanF1:
        console::WriteLine("F7 assinala inicio e fim do evento");
        console::WriteLine(kTimedKeysHelp);
        console::WriteLine("F2 salva eventos e encerra");
        speech::PlayPrompt("tbaju1");
        speech::PlayPrompt("tbaju5");
        speech::PlayPrompt("tbaju3");
        break;
      case kScanF2:
        // The open event was saved when it started, unless that save failed.
        if (EventsUnsaved() && !SaveEvents()) break;
        console::WriteLine("Evento aberto");
        console::WriteLine("eventos guardados");
        speech::PlayPrompt("tbeabert");
        speech::PlayPrompt("tbeguard");
        EndProgram();
      case kScanF7:
        // A fresh stamp is read so the end time is that of the second F7, not the start stamp.
        stamp = ReadClockStamp();
        console::Write("Tempo");
        speech::PlayPrompt("tbtempo");
        return stamp;
      default:
        Say("Fun\xE7\xE3o inv\xE1lida", "tbfuninv");
        break;
    }
  }
}

void EndProgram(int exitCode) {
  // Timed work stops before the closing message, and speech shuts down before the console closes
  // with the exit code.
  StopTimedWork();
  Say("Fim do programa", "tbfim");
  speech::SpeechShutdown();
  console::CloseConsole(exitCode);
}

void QuitAskingToErase() {
  const int exitCode = WarnOfUnsavedEvents();
  // With no events stored there is nothing to erase, so the program ends without asking, keeping
  // the exit code from the warning.
  if (Events().log.storedCount == 0) EndProgram(exitCode);
  console::WriteLine("confirma apagamento de eventos?");
  console::WriteLine("sim ou n\xE3o");
  speech::PlayPrompt("tbapaeve");
  speech::PlayPrompt("tbsimnao");
  if (ReadYes()) EraseEventsFile();
  EndProgram(exitCode);
}

}  // namespace app
