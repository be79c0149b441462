// One synthesizer instance: phoneme lines in, 16-bit samples out, by
// pitch-synchronous overlap-add over the diphones of a voice database.
//
// Each phoneme is made of the second half of the diphone that enters it and
// the first half of the diphone that leaves it, each half stretched to its
// share of the phoneme's duration; the two halves are cross-faded period by
// period around their join, with periods aligned on their pitch marks, so
// that neither level nor pitch nor waveform jumps there. A phoneme is made as
// soon as the phoneme after it is known and the pitch up to its end is known
// (a later pitch point, or a flush), so samples stream out while lines come in.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "psola/phoneme_lines.h"
#include "psola/voice_database.h"

namespace psola {

enum ErrorCode : int {
  kNoError = 0,
  kErrorDatabase = 1,
  kErrorLine = 2,
  kErrorUnknownPhoneme = 3,
  kErrorMissingDiphone = 4,
  kErrorArgument = 5,
};

class Synthesizer {
 public:
  explicit Synthesizer(VoiceDatabase database);

  // Takes text of any number of lines (LF or CR LF); a last line without its
  // end waits for the rest of it, or for Flush.
  void Write(std::string_view text);
  // Ends the input: every phoneme written so far is made, followed by silence.
  void Flush();
  // Moves up to buffer.size() ready samples; returns how many.
  std::size_t Read(std::span<std::int16_t> buffer);
  // Drops every pending line and sample, and the error.
  void Reset();

  std::size_t ReadySamples() const { return ready_.size(); }
  int LastError() const { return error_; }
  const std::string& LastErrorText() const { return errorText_; }
  void ClearError();
  void SetVolume(float ratio) { volume_ = ratio; }
  float Volume() const { return volume_; }
  void SetNoError(bool on) { noError_ = on; }
  bool NoError() const { return noError_; }
  const VoiceDatabase& Database() const { return db_; }

 private:
  struct Phone {
    int phoneme = 0;
    std::int64_t start = 0;   // first sample, counted from the last reset
    std::int64_t length = 0;  // samples
  };
  struct Anchor {
    double time = 0;
    double hz = 0;
  };
  struct Grain {
    const Diphone* unit = nullptr;
    double position = 0;  // analysis position in the unit
    double low = 0;       // the half phoneme the position lies in
    double high = 0;
  };

  void TakeLine(std::string_view line);
  void SetError(int code, std::string text);
  void EndInput();
  void Synthesize(bool flushing);
  bool PitchKnownUntil(std::int64_t time) const;
  void MakePhone(const Phone& phone, int next);
  void AddGrain(const Grain& grain, double at, double gain, double& analysisPeriod, bool& voiced);
  std::uint32_t StandInMark(const Grain& grain, std::uint32_t mark);
  bool Steady(const Diphone& unit, std::uint32_t mark) const;
  // A grain that may be heard again: a steady period.
  bool Repeatable(const Diphone& unit, std::uint32_t mark) const { return IsVoiced(unit, mark) && Steady(unit, mark); }
  std::uint32_t NearestMark(const Diphone& unit, double position) const;
  bool IsVoiced(const Diphone& unit, std::uint32_t mark) const {
    return (db_.marks[unit.firstMark + mark] & kMarkVoiced) != 0;
  }
  double PitchAt(double time) const;
  void Finalize(std::int64_t upTo);

  VoiceDatabase db_;
  int silence_ = -1;
  std::string partial_;
  std::vector<Phone> phones_;  // written and not yet made
  std::vector<Anchor> anchors_;
  std::int64_t inputEnd_ = 0;  // end of the last phone written
  int previous_ = -1;          // the phoneme before phones_[0]
  int lastWritten_ = -1;       // the phoneme of the last phone written
  double nextMark_ = 0;
  std::int64_t accStart_ = 0;  // sample number of acc_[0]
  std::vector<float> acc_;
  std::deque<std::int16_t> ready_;
  int error_ = kNoError;
  std::string errorText_;
  float volume_ = 1.0f;
  struct LastGrain {
    const Diphone* unit = nullptr;
    std::uint32_t mark = 0;
  };
  LastGrain lastUnvoiced_[2];
  std::vector<LastGrain> transientsUsed_;  // unvoiced grains with a burst, used in this phone          // the unvoiced grain added last, per unit (the two of a phone)
  std::uint32_t noise_ = 1;            // chooses stand-ins for repeated unvoiced grains
  bool noError_ = false;
};

}  // namespace psola
