#include "psola/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace psola {
namespace {

constexpr int kMaxHalf = 400;           // samples; the longest half grain (a 40 Hz period)
constexpr int kMinStep = 16;            // samples between two marks at the least
constexpr int kUnvoicedStep = 160;      // spacing of the marks of a unit without periods
constexpr double kMaxJoinHalf = 480;    // samples each side of a join that are cross-faded
constexpr std::size_t kLookahead = 12;  // phones waited for a pitch point at the most

constexpr double kNaturalEdge = 320;   // samples next to a phoneme boundary never stretched

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Where, in a half phoneme of `natural` samples, the point `r` of the same half
// made `made` samples long lies. A half that is stretched keeps its natural
// speed next to the phoneme boundary (`edgeAtEnd`: the boundary is at its end),
// where transitions and bursts lie, and stretches its steady part, so that no
// transient is heard twice; a half that is shortened is shortened evenly.
double Warp(double r, double made, double natural, bool edgeAtEnd) {
  if (made <= 0) return edgeAtEnd ? natural : 0.0;
  if (made <= natural) return Clamp01(r / made) * natural;
  const double edge = std::min({kNaturalEdge, natural / 2, made / 2});
  if (edgeAtEnd) r = made - r;
  double a;
  if (r <= edge) {
    a = r;
  } else {
    a = edge + (r - edge) * (natural - edge) / (made - edge);
  }
  a = std::clamp(a, 0.0, natural);
  return edgeAtEnd ? natural - a : a;
}

}  // namespace

Synthesizer::Synthesizer(VoiceDatabase database) : db_(std::move(database)) {
  silence_ = db_.PhonemeIndex("_");
  previous_ = silence_;
  lastWritten_ = silence_;
}

void Synthesizer::SetError(int code, std::string text) {
  error_ = code;
  errorText_ = std::move(text);
}

void Synthesizer::ClearError() {
  error_ = kNoError;
  errorText_.clear();
}

void Synthesizer::Reset() {
  partial_.clear();
  phones_.clear();
  anchors_.clear();
  inputEnd_ = 0;
  previous_ = silence_;
  lastWritten_ = silence_;
  nextMark_ = 0;
  accStart_ = 0;
  acc_.clear();
  ready_.clear();
  lastUnvoiced_[0] = lastUnvoiced_[1] = LastGrain{};
  noise_ = 1;
  ClearError();
}

void Synthesizer::Write(std::string_view text) {
  partial_.append(text);
  std::size_t from = 0;
  for (std::size_t end; (end = partial_.find('\n', from)) != std::string::npos; from = end + 1) {
    TakeLine(std::string_view(partial_).substr(from, end - from));
  }
  partial_.erase(0, from);
  if (partial_.size() > kMaxLineLength) {
    SetError(kErrorLine, "line too long");
    partial_.clear();
  }
}

void Synthesizer::Flush() {
  if (!partial_.empty()) {
    const std::string last = std::move(partial_);
    partial_.clear();
    TakeLine(last);
  }
  EndInput();
}

void Synthesizer::TakeLine(std::string_view line) {
  const ParsedLine parsed = ParsePhonemeLine(line);
  switch (parsed.kind) {
    case LineKind::Blank:
    case LineKind::Comment: return;
    case LineKind::Flush: EndInput(); return;
    case LineKind::Error: SetError(kErrorLine, parsed.error); return;
    case LineKind::Phoneme: break;
  }
  const int phoneme = db_.PhonemeIndex(parsed.phoneme.name);
  if (phoneme < 0) {
    SetError(kErrorUnknownPhoneme, "unknown phoneme \"" + parsed.phoneme.name + "\"");
    return;
  }
  if (db_.Find(lastWritten_, phoneme) == nullptr) {
    SetError(kErrorMissingDiphone,
             "no diphone " + db_.phonemes[static_cast<std::size_t>(lastWritten_)] + "-" + parsed.phoneme.name);
  }
  const auto length = std::max<std::int64_t>(1, std::llround(parsed.phoneme.ms * db_.rate / 1000.0));
  std::vector<PitchPoint> points = parsed.phoneme.points;
  std::stable_sort(points.begin(), points.end(),
                   [](const PitchPoint& a, const PitchPoint& b) { return a.percent < b.percent; });
  for (const PitchPoint& point : points) {
    anchors_.push_back({static_cast<double>(inputEnd_) + point.percent / 100.0 * static_cast<double>(length), point.hz});
  }
  phones_.push_back({phoneme, inputEnd_, length});
  inputEnd_ += length;
  lastWritten_ = phoneme;
  Synthesize(false);
}

void Synthesizer::EndInput() {
  if (db_.Find(lastWritten_, silence_) == nullptr) {
    SetError(kErrorMissingDiphone, "no diphone " + db_.phonemes[static_cast<std::size_t>(lastWritten_)] + "-_");
  }
  Synthesize(true);
  previous_ = silence_;
  lastWritten_ = silence_;
  anchors_.clear();
  nextMark_ = static_cast<double>(inputEnd_);
  acc_.clear();
  accStart_ = inputEnd_;
}

bool Synthesizer::PitchKnownUntil(std::int64_t time) const {
  return !anchors_.empty() && anchors_.back().time >= static_cast<double>(time);
}

void Synthesizer::Synthesize(bool flushing) {
  while (!phones_.empty()) {
    const bool hasNext = phones_.size() >= 2;
    if (!hasNext && !flushing) break;
    const Phone phone = phones_.front();
    if (!flushing && phone.phoneme != silence_ && !PitchKnownUntil(phone.start + phone.length) &&
        phones_.size() < kLookahead) {
      break;
    }
    MakePhone(phone, hasNext ? phones_[1].phoneme : silence_);
    previous_ = phone.phoneme;
    phones_.erase(phones_.begin());
  }
  Finalize(flushing ? inputEnd_ : static_cast<std::int64_t>(std::floor(nextMark_)) - kMaxHalf - 1);
}

double Synthesizer::PitchAt(double time) const {
  if (anchors_.empty()) return db_.baseHz;
  if (time <= anchors_.front().time) return anchors_.front().hz;
  if (time >= anchors_.back().time) return anchors_.back().hz;
  const auto after = std::upper_bound(anchors_.begin(), anchors_.end(), time,
                                      [](double t, const Anchor& a) { return t < a.time; });
  const Anchor& b = *after;
  const Anchor& a = *(after - 1);
  if (b.time <= a.time) return b.hz;
  return a.hz + (b.hz - a.hz) * (time - a.time) / (b.time - a.time);
}

void Synthesizer::MakePhone(const Phone& phone, int next) {
  const auto end = static_cast<double>(phone.start + phone.length);
  if (phone.phoneme == silence_) {
    nextMark_ = std::max(nextMark_, end);
    return;
  }
  // A missing diphone is replaced by the one that enters from, or leaves to, silence.
  const Diphone* in = db_.Find(previous_, phone.phoneme);
  if (in == nullptr) in = db_.Find(silence_, phone.phoneme);
  const Diphone* out = db_.Find(phone.phoneme, next);
  if (out == nullptr) out = db_.Find(phone.phoneme, silence_);

  const double inLength = in ? in->sampleCount - in->boundary : 0.0;
  const double outLength = out ? out->boundary : 0.0;
  const auto length = static_cast<double>(phone.length);
  const double split = inLength + outLength > 0 ? std::round(length * inLength / (inLength + outLength))
                                                : std::round(length / 2);
  const double rest = length - split;
  const double join = std::min({split / 2, rest / 2, kMaxJoinHalf});

  transientsUsed_.clear();
  double t = nextMark_;
  while (t < end) {
    const double r = t - static_cast<double>(phone.start);
    double w;  // weight of the leaving diphone
    if (join <= 0) {
      w = r < split ? 0.0 : 1.0;
    } else {
      w = 0.5 - 0.5 * std::cos(std::numbers::pi * Clamp01((r - (split - join)) / (2 * join)));
    }
    double periodIn = kUnvoicedStep, periodOut = kUnvoicedStep;
    bool voicedIn = false, voicedOut = false;
    const double atIn = in ? in->boundary + Warp(std::min(r, split), split, inLength, false) : 0.0;
    const double atOut = out ? Warp(std::max(r - split, 0.0), rest, outLength, true) : 0.0;
    // Past its end a diphone would repeat its last grain; noise or a burst
    // repeated that way buzzes or clicks, so such a diphone leaves the join to the other.
    bool useIn = in != nullptr && w < 1.0;
    bool useOut = out != nullptr && w > 0.0;
    if (useIn && useOut && r > split && !Repeatable(*in, NearestMark(*in, atIn))) useIn = false;
    if (useIn && useOut && r < split && !Repeatable(*out, NearestMark(*out, atOut))) useOut = false;
    const double gainIn = useOut ? 1.0 - w : 1.0;
    const double gainOut = useIn ? w : 1.0;
    if (useIn) {
      AddGrain({in, atIn, static_cast<double>(in->boundary), static_cast<double>(in->sampleCount)}, t, gainIn,
               periodIn, voicedIn);
    }
    if (useOut) AddGrain({out, atOut, 0.0, static_cast<double>(out->boundary)}, t, gainOut, periodOut, voicedOut);
    if (!useIn) w = 1.0;
    if (!useOut) w = 0.0;
    if (in == nullptr) { periodIn = periodOut; voicedIn = voicedOut; }
    if (out == nullptr) { periodOut = periodIn; voicedOut = voicedIn; }
    const bool voiced = w < 0.5 ? voicedIn : voicedOut;
    const double analysisPeriod = (1.0 - w) * periodIn + w * periodOut;
    const double step = voiced ? db_.rate / PitchAt(t) : analysisPeriod;
    t += std::max<double>(step, kMinStep);
  }
  nextMark_ = t;
  while (anchors_.size() >= 2 && anchors_[1].time <= nextMark_) anchors_.erase(anchors_.begin());
}

std::uint32_t Synthesizer::NearestMark(const Diphone& unit, double position) const {
  const std::uint32_t* marks = db_.marks.data() + unit.firstMark;
  const auto at = [marks](std::uint32_t k) { return static_cast<double>(marks[k] & kMarkPosition); };
  std::uint32_t lo = 0, hi = unit.markCount - 1;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (at(mid) < position) lo = mid + 1; else hi = mid;
  }
  if (lo > 0 && position - at(lo - 1) < at(lo) - position) --lo;
  return lo;
}

void Synthesizer::AddGrain(const Grain& grain, double at, double gain, double& analysisPeriod, bool& voiced) {
  const Diphone& unit = *grain.unit;
  const std::uint32_t* marks = db_.marks.data() + unit.firstMark;
  const auto position = [marks](std::uint32_t k) { return static_cast<double>(marks[k] & kMarkPosition); };
  std::uint32_t k = NearestMark(unit, grain.position);
  const auto periodAt = [&](std::uint32_t i) {
    double p = kUnvoicedStep;
    if (unit.markCount >= 2) p = i + 1 < unit.markCount ? position(i + 1) - position(i) : position(i) - position(i - 1);
    return std::clamp(p, static_cast<double>(kMinStep), static_cast<double>(kMaxHalf));
  };
  // A period cut off by the unit's edge would leave a hole: take the next whole one inward.
  // (Noise is taken as it is: a repeated grain of it could hold a transient.)
  if (IsVoiced(unit, k)) {
    if (k + 1 < unit.markCount && IsVoiced(unit, k + 1) && position(k) < periodAt(k)) ++k;
    if (k > 0 && IsVoiced(unit, k - 1) && position(k) + periodAt(k) >= unit.sampleCount) --k;
  }
  voiced = (marks[k] & kMarkVoiced) != 0;
  if (!voiced) {
    // Noise stretched by repeating one grain would buzz, and a burst or a
    // transient would be heard twice: a repeat takes a steady grain instead.
    LastGrain* slot = nullptr;
    for (LastGrain& g : lastUnvoiced_) {
      if (g.unit == grain.unit) slot = &g;
    }
    if (slot != nullptr && slot->mark == k) {
      const std::uint32_t standIn = StandInMark(grain, k);
      if (standIn == k) {  // nothing steady to stand in: a moment of silence, not the grain again
        analysisPeriod = kUnvoicedStep;
        return;
      }
      k = standIn;
    }
    // A burst is heard once in a phone; asked again, a steady grain or nothing stands in.
    if (!Steady(unit, k)) {
      const bool used = std::any_of(transientsUsed_.begin(), transientsUsed_.end(),
                                    [&](const LastGrain& g) { return g.unit == grain.unit && g.mark == k; });
      if (used) {
        const std::uint32_t standIn = StandInMark(grain, k);
        if (standIn == k) {
          analysisPeriod = kUnvoicedStep;
          return;
        }
        k = standIn;
      } else {
        transientsUsed_.push_back({grain.unit, k});
      }
    }
    if (slot == nullptr) {
      lastUnvoiced_[0] = lastUnvoiced_[1];
      slot = &lastUnvoiced_[1];
    }
    *slot = {grain.unit, k};
  }
  const double period = periodAt(k);
  analysisPeriod = period;

  const auto half = static_cast<int>(period);
  const auto centre = static_cast<std::int64_t>(std::llround(at));
  const auto mark = static_cast<std::int64_t>(marks[k] & kMarkPosition);
  const std::int64_t needed = centre + half + 1 - accStart_;
  if (needed > static_cast<std::int64_t>(acc_.size())) acc_.resize(static_cast<std::size_t>(needed), 0.0f);
  const std::int16_t* samples = db_.samples.data() + unit.firstSample;
  const auto count = static_cast<std::int64_t>(unit.sampleCount);
  // Each side of the window ends within the unit, so that a grain at its edge
  // fades out instead of stopping on a step.
  const auto left = static_cast<int>(std::min<std::int64_t>(half, mark));
  const auto right = static_cast<int>(std::min<std::int64_t>(half, count - 1 - mark));
  for (int j = -left; j <= right; ++j) {
    const std::int64_t source = mark + j;
    const std::int64_t target = centre + j - accStart_;
    if (target < 0) continue;
    const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * j / ((j < 0 ? left : right) + 1));
    acc_[static_cast<std::size_t>(target)] += static_cast<float>(gain * window * samples[source]);
  }
}

// Steady: no sample of the grain stands far above its level (no burst, no click).
bool Synthesizer::Steady(const Diphone& unit, std::uint32_t mark) const {
  const std::int16_t* samples = db_.samples.data() + unit.firstSample;
  const std::uint32_t position = db_.marks[unit.firstMark + mark] & kMarkPosition;
  const std::uint32_t from = position > kUnvoicedStep ? position - kUnvoicedStep : 0;
  const std::uint32_t to = std::min(position + kUnvoicedStep, unit.sampleCount);
  double energy = 0, peak = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    energy += double(samples[i]) * samples[i];
    peak = std::max(peak, std::abs(double(samples[i])));
  }
  const double rms = std::sqrt(energy / std::max<std::uint32_t>(1, to - from));
  return peak <= 4.5 * rms || rms < 60;
}

std::uint32_t Synthesizer::StandInMark(const Grain& grain, std::uint32_t mark) {
  const Diphone& unit = *grain.unit;
  const std::uint32_t* marks = db_.marks.data() + unit.firstMark;
  std::uint32_t candidates[64];
  std::size_t count = 0;
  for (std::uint32_t k = 0; k < unit.markCount && count < std::size(candidates); ++k) {
    const std::uint32_t position = marks[k] & kMarkPosition;
    if (k == mark || (marks[k] & kMarkVoiced) != 0) continue;
    if (position < grain.low + kUnvoicedStep || position + kUnvoicedStep > grain.high) continue;
    if (Steady(unit, k)) candidates[count++] = k;
  }
  if (count == 0) return mark;
  noise_ = noise_ * 1664525u + 1013904223u;
  return candidates[(noise_ >> 16) % count];
}

void Synthesizer::Finalize(std::int64_t upTo) {
  if (upTo <= accStart_) return;
  const auto count = static_cast<std::size_t>(upTo - accStart_);
  if (acc_.size() < count) acc_.resize(count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    const float v = std::round(acc_[i] * volume_);
    ready_.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f)));
  }
  acc_.erase(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(count));
  accStart_ = upTo;
}

std::size_t Synthesizer::Read(std::span<std::int16_t> buffer) {
  const std::size_t n = std::min(buffer.size(), ready_.size());
  std::copy_n(ready_.begin(), n, buffer.begin());
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

}  // namespace psola
