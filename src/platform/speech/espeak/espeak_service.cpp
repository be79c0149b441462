// espeak-ng synthesizes on its own thread and hands each piece of sound to our
// callback, which only stores the samples and posts a notice; the program's
// thread takes them. The library is started once per process (it keeps global
// state) and cancelled, never called, from outside its thread's callback.
//
// A long text goes to the library a piece (some sentences) at a time: the next
// piece only once the program has taken all the sound of the one before, so
// what is made stays close to what is played and memory stays small for any
// length. To the program it is still one text, with one end. A dropped text's
// synthesis is aborted from the callback, so a cancel returns at once.
#include "platform/speech/espeak/espeak_service.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/speech/end_watchdog.h"
#include "platform/speech/text_pieces.h"
#include "platform/text_encoding.h"

namespace platform::espeak {

namespace {

constexpr int kBufferMillis = 60;  // the size of each piece of sound the callback gets

struct Library {
  std::once_flag started;
  int sampleRate = 0;  // 0: the library could not start
  std::mutex mutex;
  std::vector<SampleChunk> ready;
  bool noticePosted = false;  // a samples notice waits to be dispatched
  EndWatchdog* watchdog = nullptr;
  std::atomic<std::uint32_t> droppedBelow{0};  // samples of texts before this one are dropped
  // Text numbers go on growing across services, so that samples of an older
  // service's text are never taken for a newer one's.
  std::uint32_t lastText = 0;
  bool synthesising = false;  // a piece is with the library, its end not yet come
  bool lastPiece = false;     // that piece is the last of its text
};

Library& Lib() {
  static Library library;
  return library;
}

std::uint32_t TextOf(const espeak_EVENT* events) {
  return events != nullptr ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(events->user_data)) : 0;
}

int OnSynth(short* wav, int count, espeak_EVENT* events) {
  Library& lib = Lib();
  const std::uint32_t text = TextOf(events);
  if (text == 0) return 0;
  // A dropped text: its synthesis stops here (the library's cancel waits for that).
  if (text < lib.droppedBelow.load()) return 1;
  bool post = false;
  bool ended = false;
  {
    std::lock_guard lock(lib.mutex);
    bool pieceEnded = false;
    if (wav != nullptr && count > 0) {
      if (lib.ready.empty() || lib.ready.back().text != text) lib.ready.push_back(SampleChunk{text, {}});
      lib.ready.back().samples.insert(lib.ready.back().samples.end(), wav, wav + count);
    }
    for (const espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
      if (e->type == espeakEVENT_MSG_TERMINATED) pieceEnded = true;
    }
    if (pieceEnded) {
      lib.synthesising = false;
      ended = lib.lastPiece;
    }
    // New samples, or a piece's end (the program then hands the next piece).
    if ((wav != nullptr && count > 0) || pieceEnded) {
      post = !lib.noticePosted;
      lib.noticePosted = true;
    }
  }
  if (post) PostSpeechNotice(kNoticeSamples, text);
  if (ended) {
    std::lock_guard lock(lib.mutex);
    if (lib.watchdog != nullptr) lib.watchdog->Report(text, kNoticeEnd);
  }
  return 0;
}

// A voice that needs MBROLA is listed only when MBROLA and its database are there.
bool MbrolaVoiceInstalled(std::string_view identifier) {
  const std::string_view prefix = "mb/mb-";
  if (!identifier.starts_with(prefix)) return true;
  const std::string database(identifier.substr(prefix.size()));
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path("/usr/share/mbrola") / database;
  return std::filesystem::exists("/usr/bin/mbrola", ignored) &&
         (std::filesystem::is_regular_file(folder / database, ignored) ||
          std::filesystem::is_regular_file(folder, ignored));
}

void AddVoices(const espeak_VOICE** found, std::vector<ServiceVoice>& out) {
  for (; found != nullptr && *found != nullptr; ++found) {
    const espeak_VOICE* v = *found;
    if (v->identifier == nullptr || !MbrolaVoiceInstalled(v->identifier)) continue;
    ServiceVoice voice;
    voice.id = v->identifier;
    voice.name = v->name != nullptr ? v->name : v->identifier;
    // languages: a priority byte, then the language, for each language.
    voice.language = v->languages != nullptr && v->languages[0] != 0 ? v->languages + 1 : "";
    out.push_back(voice);
  }
}

class InProcessService final : public SpeechService {
 public:
  InProcessService() {
    std::lock_guard lock(Lib().mutex);
    Lib().watchdog = &watchdog_;
  }

  ~InProcessService() override {
    Lib().droppedBelow = Lib().lastText + 1;
    espeak_Cancel();
    std::lock_guard lock(Lib().mutex);
    if (Lib().watchdog == &watchdog_) Lib().watchdog = nullptr;
    Lib().ready.clear();
    Lib().noticePosted = false;
    Lib().synthesising = false;
  }

  std::vector<ServiceVoice> Voices() override {
    std::vector<ServiceVoice> voices;
    AddVoices(espeak_ListVoices(nullptr), voices);
    espeak_VOICE mbrola{};
    mbrola.languages = "mb";
    AddVoices(espeak_ListVoices(&mbrola), voices);
    return voices;
  }

  bool SelectVoice(const ServiceVoice& voice) override {
    return espeak_SetVoiceByName(voice.id.c_str()) == EE_OK;
  }

  bool SetRate(int percent) override {
    ratePercent_ = percent;
    return espeak_SetParameter(espeakRATE, InProcessWordsPerMinute(percent), 0) == EE_OK;
  }

  bool SetPitch(int percent) override {
    return espeak_SetParameter(espeakPITCH, InProcessPitch(percent), 0) == EE_OK;
  }

  std::uint32_t Speak(std::string_view cp1252) override {
    if (lost_) return 0;
    const std::uint32_t text = ++Lib().lastText;
    const std::vector<std::string_view> pieces = SplitIntoPieces(cp1252, kPieceChars);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      pending_.push_back(Piece{text, Cp1252ToUtf8(pieces[i]), i + 1 == pieces.size()});
    }
    watchdog_.Watch(text, ExpectedSpeechMillis(cp1252, ratePercent_));
    if (HandNextPiece() == text) {
      // The library refused the text's first piece: nothing of it is spoken.
      watchdog_.Forget(text);
      lost_ = false;
      return 0;
    }
    PostSpeechNotice(kNoticeQueued, text);
    return text;
  }

  void Cancel() override {
    Lib().droppedBelow = Lib().lastText + 1;
    pending_.clear();
    espeak_Cancel();
    watchdog_.CancelAll();
    std::lock_guard lock(Lib().mutex);
    Lib().ready.clear();
    Lib().noticePosted = false;
    Lib().synthesising = false;
  }

  bool PlaysItself() const override { return false; }
  int SampleRate() const override { return Lib().sampleRate; }

  std::vector<SampleChunk> TakeSamples() override {
    std::vector<SampleChunk> taken;
    {
      std::lock_guard lock(Lib().mutex);
      taken.swap(Lib().ready);
      Lib().noticePosted = false;
    }
    HandNextPiece();
    return taken;
  }

  // A later piece the library refused: the rest of the text cannot be spoken.
  bool Lost() override { return lost_; }

 private:
  struct Piece {
    std::uint32_t text = 0;
    std::string utf8;
    bool last = false;  // the last piece of its text
  };

  // Hands the library the next piece when it has finished the one before and
  // all its sound was taken. Returns the text of a piece the library refused
  // (its other pieces are dropped), else 0.
  std::uint32_t HandNextPiece() {
    Library& lib = Lib();
    Piece piece;
    {
      std::lock_guard lock(lib.mutex);
      if (lib.synthesising || !lib.ready.empty() || pending_.empty()) return 0;
      piece = std::move(pending_.front());
      pending_.pop_front();
      lib.synthesising = true;
      lib.lastPiece = piece.last;
    }
    unsigned int id = 0;
    const espeak_ERROR result =
        espeak_Synth(piece.utf8.c_str(), piece.utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, &id,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(piece.text)));
    if (result == EE_OK) return 0;
    {
      std::lock_guard lock(lib.mutex);
      lib.synthesising = false;
    }
    std::erase_if(pending_, [&piece](const Piece& p) { return p.text == piece.text; });
    lost_ = true;
    return piece.text;
  }

  EndWatchdog watchdog_;
  int ratePercent_ = 100;
  std::deque<Piece> pending_;  // pieces not yet handed to the library, in order
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<SpeechService> Open() {
  Library& lib = Lib();
  std::call_once(lib.started, [&lib] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, kBufferMillis, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return;
    espeak_SetSynthCallback(OnSynth);
    lib.sampleRate = rate;
  });
  if (lib.sampleRate <= 0) return nullptr;
  return std::make_unique<InProcessService>();
}

Holding HoldingForTests() {
  std::lock_guard lock(Lib().mutex);
  Holding holding;
  for (const SampleChunk& chunk : Lib().ready) holding.samples += chunk.samples.size();
  holding.synthesising = Lib().synthesising;
  return holding;
}

}  // namespace platform::espeak
