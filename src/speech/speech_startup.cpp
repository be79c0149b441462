/*
 * Starts and stops the program's speech. SpeechInit resolves the speed, reads that speed's
 * SINTETIZADOR keys into the synthesizer timing and the pause settings, and starts the diphone
 * synthesizer. A failed start is written to the screen and standard error, said from recorded
 * prompts, and ends the process with kStartErrorExitCode. After a good start it sets the prompt
 * and letters folders, reads the speed keys again and, when TRADUTOR SAPI is on, starts the
 * external engine with the SERVFALA values. The pause values and the last engine request live in
 * module state that SpeechStartupStartUp creates and SpeechStartupShutDown drops.
 */
#include "speech/speech_startup.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "platform/module_state.h"
#include "platform/drive_c.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/profile_files.h"
#include "platform/text_encoding.h"
#include "recorded/diphone_synth.h"
#include "recorded/number_words.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "speech/engine_dispatch.h"
#include "speech/speak_text.h"

namespace speech {

namespace {

struct StartupState {
  SpeedSettings speed;
  std::optional<EngineRequest> engineRequest;
};

platform::ModuleState<StartupState> g_startup{"the speech start-up"};

// Every accessor goes through here, so the module state must already have been created by
// SpeechStartupStartUp.
StartupState& Startup() { return *g_startup; }

// An empty or invalid value gives the fallback: 'abc' for PAUSAVIRG keeps 150.
int WholeNumberOr(std::string_view value, int fallback) { return WholeNumber(value).value_or(fallback); }

// A program path with the native path it stands for, for the error lines.
std::string Located(const std::string& path) {
  const std::string native = platform::NativePath(path);
  // When the native form equals the path, the path is written only once.
  return native == path ? path : path + " (" + native + ")";
}

// Why the diphone voice could not start, in the user's words: the failure
// its start met, with the folder or file and the system's cause it carries.
std::string VoiceStartCause(const platform::Error& error) {
  // The error's kind is read as a VoiceStartFailure; kOther and any unlisted value get the generic
  // line with the error's cause.
  switch (static_cast<recorded::VoiceStartFailure>(error.kind)) {
    case recorded::VoiceStartFailure::kLettersFolder:
      return "A pasta das letras n\xE3o existe: " + Located(error.file);
    case recorded::VoiceStartFailure::kDiphoneFolder:
      return "A pasta dos difones n\xE3o existe: " + Located(error.file);
    case recorded::VoiceStartFailure::kNoDatabaseName:
      return "Nenhum banco de dados de voz (chave DIFONES da se\xE7\xE3o SINTETIZADOR)";
    case recorded::VoiceStartFailure::kUnreadable:
      return "N\xE3o foi poss\xEDvel carregar " + Located(error.file) + ": " +
             platform::FileErrorText(error.systemError);
    case recorded::VoiceStartFailure::kOther:
      break;
  }
  return "N\xE3o foi poss\xEDvel carregar o banco de dados de voz: " + error.cause;
}

// The start-up error, written (screen and standard error) and heard from the
// suite's recordings, since the diphone voice is what failed.
void ReportStartError(int code) {
  const std::string database = recorded::DiphoneDatabaseName();
  std::vector<std::string> lines = {"Erro de inicializa\xE7\xE3o: " + std::to_string(code),
                                    "Banco de dados de voz: " + database};
  // When the drive C folder is missing, its root is named (with the environment variable when that
  // set it) and the voice cause below is left out.
  const bool driveMissing = !platform::FolderExists("c:\\");
  if (driveMissing) {
    lines.push_back("A pasta do drive C n\xE3o existe: " + platform::DriveCRoot() +
                    (platform::DriveCRootFromEnvironment() ? " (TALIRA_DRIVE_C)" : ""));
  }
  const std::string settings = SettingsFile();
  if (settings.empty()) {
    lines.push_back("Arquivo de configura\xE7\xE3o n\xE3o encontrado: " +
                    platform::NativePath(platform::WindowsFolder() + "\\TALIRA.INI"));
  } else {
    // A bare name is the file of the Windows folder.
    const bool bare = settings.find_first_of("\\/:") == std::string::npos;
    lines.push_back("Arquivo de configura\xE7\xE3o: " +
                    platform::NativePath(bare ? platform::WindowsFolder() + "\\" + settings : settings));
  }
  if (!driveMissing) lines.push_back(VoiceStartCause(recorded::DiphoneStartStatus().error()));
  for (const std::string& line : lines) {
    console::WriteLine(line);
    std::fputs((platform::Cp1252ToUtf8(line) + "\n").c_str(), stderr);
  }
  std::fflush(stderr);

  // The pieces are the suite's: from the installed ones when drive C itself is missing.
  SpeechState& state = State();
  state.lettersFolder = driveMissing ? platform::DefaultDriveCRoot() + "/quiral/som/letras/"
                                     : WithTrailingBackslash(recorded::LettersFolderSetting(kSettingBufferSize));
  // The report is then spoken: the error prompt and the code as number words, then one prompt for
  // the first cause found, checked in the order drive C, settings file, voice database. Only the
  // last case spells the database name.
  PlayPrompt("_ERRINI");
  recorded::SpeakNumberWords(recorded::NumberToWords(code), false);
  WaitWhileSpeechBusy();
  if (driveMissing) {
    PlayPrompt("_SEMDRVC");
  } else if (settings.empty()) {
    PlayPrompt("_SEMCFG");
  } else {
    PlayPrompt("_BANCOV");
    SpellText(database);
  }
  WaitWhileSpeechBusy();
}

}  // namespace

const SpeedSettings& CurrentSpeedSettings() { return Startup().speed; }
const std::optional<EngineRequest>& LastEngineRequest() { return Startup().engineRequest; }

// Reads digits up to the first non-digit: '12x' gives 12, '' or '-3' gives 0, and anything past
// INT_MAX stops at INT_MAX.
int LeadingNumber(std::string_view value) {
  long long number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(number);
}

std::optional<int> WholeNumber(std::string_view value) {
  bool negative = false;
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  if (value.empty()) return std::nullopt;
  long long number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
    // The bound is INT_MAX + 1 so that '-2147483648' parses; '+2147483648' is refused once the
    // sign is applied.
    if (number > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) number = -number;
  if (number > INT_MAX || number < INT_MIN) return std::nullopt;
  return static_cast<int>(number);
}

bool SettingSwitch(std::string_view value) {
  // Any other first character turns the switch on, so '0' and 'off' both count as on.
  return !value.empty() && value.front() != 'N' && value.front() != 'n';
}

int ResolveSpeed(int speed) {
  // A missing or non-numeric key gives 0 and therefore 3, as does any value outside 1..5.
  if (speed <= 0) speed = LeadingNumber(LookupSetting("TRADUTOR", "VELOCIDADE"));
  if (speed < 1 || speed > 5) speed = 3;
  return speed;
}

void ReadSpeedSettings(int speed) {
  // Each key carries the speed digit: speed 2 reads DIFONES2, PAUSAPONTO2 and so on.
  const std::string d = std::to_string(speed);
  const auto read = [&d](const char* key) { return LookupSetting("SINTETIZADOR", key + d); };
  recorded::SetDiphoneDatabaseName(read("DIFONES"));
  // CORTEFON takes leading digits only; the other numbers must be whole numbers or they fall back
  // to 0 or to the pause defaults.
  const int cut = LeadingNumber(read("CORTEFON"));
  const int minimum = WholeNumberOr(read("SOBRAFON"), 0);
  const int wordGap = WholeNumberOr(read("INTERPAL"), 0);
  const bool shorten = SettingSwitch(read("CORTAFALA"));
  const bool raised = SettingSwitch(read("RAPIDINHO"));
  recorded::SetDiphoneTiming(cut, minimum, wordGap, shorten, raised);
  SpeedSettings& settings = Startup().speed;
  settings.speed = speed;
  settings.pauseFullStop = WholeNumberOr(read("PAUSAPONTO"), 250);
  settings.pauseComma = WholeNumberOr(read("PAUSAVIRG"), 150);
  settings.pauseColon = WholeNumberOr(read("PAUSADOISPONTOS"), 200);
}

void SpeechInit(int speed, std::string_view promptFolder) {
  SpeechState& state = State();
  speed = ResolveSpeed(speed);
  ReadSpeedSettings(speed);

  const int code = recorded::StartDiphoneSynth();
  if (code != 0) {
    ReportStartError(code);
    recorded::StopDiphoneSynth();
    // The user reads the error before the window goes; without a window no
    // key can come, and the program ends at once.
    if (platform::KeysCanArrive()) console::ReadLine();
    // The program ends as one that failed.
    try {
      // A ProcessExit leaving CloseConsole is replaced by an exit with kStartErrorExitCode.
      console::CloseConsole();
    } catch (const platform::ProcessExit&) {
      platform::ExitProcess(kStartErrorExitCode);
    }
  }

  state.promptFolder = WithTrailingBackslash(std::string(promptFolder));
  state.lettersFolder = WithTrailingBackslash(recorded::LettersFolderSetting(kSettingBufferSize));
  ReadSpeedSettings(speed);

  // These are cleared first, so a later SpeechInit without SAPI leaves the diphone voice in use
  // and LastEngineRequest empty.
  state.usingSpeechEngine = false;
  Startup().engineRequest.reset();
  const std::string sapi = LookupSetting("TRADUTOR", "SAPI");
  if (!sapi.empty() && sapi.front() != 'N' && sapi.front() != 'n') {
    EngineRequest request;
    request.voice = LeadingNumber(LookupSetting("SERVFALA", "VOZ"));
    request.rate = LeadingNumber(LookupSetting("SERVFALA", "VELOCIDADE"));
    request.pitch = LeadingNumber(LookupSetting("SERVFALA", "TOM"));
    request.kind = LeadingNumber(LookupSetting("SERVFALA", "TIPOSAPI"));
    // For any kind other than the default, a rate above 10 becomes 0.
    if (request.kind != kEngineKindDefault && request.rate > 10) request.rate = 0;
    Startup().engineRequest = request;
    // The flag follows EngineStart's result, so a failed engine start keeps the diphone voice; the
    // request and kind are kept either way.
    state.usingSpeechEngine =
        EngineStart(request.voice, request.rate, request.pitch, state.engineOutputFile, request.kind);
    state.selectedEngineKind = request.kind;
  }
}

void SpeechShutdown() {
  // The external engine is finished before the diphone synthesizer is stopped.
  WaitWhileSpeechBusy();
  StopSpeech(false);
  SpeechState& state = State();
  if (state.usingSpeechEngine) {
    EngineFinish();
    state.usingSpeechEngine = false;
  }
  recorded::StopDiphoneSynth();
}

void SpeechStartupStartUp() { g_startup.Create(); }
void SpeechStartupShutDown() { g_startup.Drop(); }

}  // namespace speech
