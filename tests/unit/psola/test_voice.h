// A small voice database made in memory, in the file layout of the real one:
// the pause "_", two vowels "a" and "i" (harmonic waveforms at a flat 100 Hz,
// different in level and shape), and an unvoiced "s" (noise). Every pair has
// a diphone unless it is left out on purpose.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace psolatest {

inline constexpr int kRate = 16000;
inline constexpr int kBasePeriod = 160;  // 100 Hz

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct TestUnit {
  std::vector<std::int16_t> samples;
  std::uint32_t boundary = 0;
  std::vector<std::uint32_t> marks;
};

// The sound of a phoneme at sample n of a unit.
inline double PhonemeSample(const std::string& name, int n, std::mt19937& noise) {
  std::uniform_int_distribution<int> hiss(-1500, 1500);
  const double phase = 2 * std::numbers::pi * (n % kBasePeriod) / kBasePeriod;
  if (name == "a") return 6000 * std::cos(phase) + 3000 * std::cos(2 * phase) + 1500 * std::cos(3 * phase);
  if (name == "i") return 3000 * std::cos(phase) + 2000 * std::cos(4 * phase);
  if (name == "s") return hiss(noise);
  return 0;
}

// A unit of two 800-sample halves that glide into each other over 320 samples
// around the boundary, as recorded speech does; marks every period of a vowel
// and every 160 samples elsewhere.
inline TestUnit MakeUnit(const std::string& x, const std::string& y, std::mt19937& noise) {
  TestUnit unit;
  unit.boundary = 800;
  for (int n = 0; n < 1600; ++n) {
    const double w = std::clamp((n - 640) / 320.0, 0.0, 1.0);
    const double v = (1 - w) * PhonemeSample(x, n, noise) + w * PhonemeSample(y, n, noise);
    unit.samples.push_back(static_cast<std::int16_t>(std::lround(v)));
  }
  for (std::uint32_t m = 0; m < 1600; m += 160) {
    const std::string& name = m < 800 ? x : y;
    unit.marks.push_back(m | (name == "a" || name == "i" ? 0x80000000u : 0u));
  }
  return unit;
}

// The database image; `missing` lists pairs left out.
inline std::vector<std::uint8_t> MakeTestVoice(const std::set<std::pair<std::string, std::string>>& missing = {}) {
  const std::vector<std::string> names = {"_", "a", "i", "s"};
  std::mt19937 noise(7);
  std::vector<std::uint8_t> table, marks, samples;
  std::uint32_t units = 0, markCount = 0, sampleCount = 0;
  for (std::size_t x = 0; x < names.size(); ++x) {
    for (std::size_t y = 0; y < names.size(); ++y) {
      if (missing.count({names[x], names[y]}) != 0) continue;
      const TestUnit unit = MakeUnit(names[x], names[y], noise);
      table.push_back(static_cast<std::uint8_t>(x));
      table.push_back(static_cast<std::uint8_t>(y));
      table.push_back(0);
      table.push_back(0);
      Put32(table, sampleCount);
      Put32(table, static_cast<std::uint32_t>(unit.samples.size()));
      Put32(table, unit.boundary);
      Put32(table, markCount);
      Put32(table, static_cast<std::uint32_t>(unit.marks.size()));
      for (std::uint32_t m : unit.marks) Put32(marks, m);
      for (std::int16_t s : unit.samples) {
        samples.push_back(static_cast<std::uint8_t>(s & 0xFF));
        samples.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
      }
      ++units;
      markCount += static_cast<std::uint32_t>(unit.marks.size());
      sampleCount += static_cast<std::uint32_t>(unit.samples.size());
    }
  }
  std::vector<std::uint8_t> image = {'P', 'S', 'O', 'L', 'A', 'D', 'B', '1'};
  Put32(image, kRate);
  Put32(image, 10000);  // 100.00 Hz
  Put32(image, static_cast<std::uint32_t>(names.size()));
  Put32(image, units);
  Put32(image, markCount);
  Put32(image, sampleCount);
  image.resize(48 + 64, 0);
  const std::string info = "test voice";
  std::copy(info.begin(), info.end(), image.begin() + 48);
  for (const std::string& name : names) {
    std::vector<std::uint8_t> field(8, 0);
    std::copy(name.begin(), name.end(), field.begin());
    image.insert(image.end(), field.begin(), field.end());
  }
  image.insert(image.end(), table.begin(), table.end());
  image.insert(image.end(), marks.begin(), marks.end());
  image.insert(image.end(), samples.begin(), samples.end());
  return image;
}

// The period of a stretch of samples by autocorrelation (lags 20..400), with
// parabolic refinement: a pitch tracker independent of the synthesizer.
inline double AutocorrelationPeriod(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
  double best = -1e300;
  int bestLag = 0;
  std::vector<double> r(402, 0.0);
  for (int lag = 20; lag <= 401; ++lag) {
    double sum = 0, e1 = 0, e2 = 0;
    for (std::size_t i = from; i + static_cast<std::size_t>(lag) < from + count && i + static_cast<std::size_t>(lag) < s.size(); ++i) {
      sum += double(s[i]) * s[i + static_cast<std::size_t>(lag)];
      e1 += double(s[i]) * s[i];
      e2 += double(s[i + static_cast<std::size_t>(lag)]) * s[i + static_cast<std::size_t>(lag)];
    }
    r[static_cast<std::size_t>(lag)] = (e1 > 0 && e2 > 0) ? sum / std::sqrt(e1 * e2) : 0;
  }
  // The first lag whose correlation is within 90 % of the best: not a multiple of the period.
  for (int lag = 20; lag <= 400; ++lag) best = std::max(best, r[static_cast<std::size_t>(lag)]);
  for (int lag = 21; lag <= 400; ++lag) {
    const auto l = static_cast<std::size_t>(lag);
    if (r[l] >= 0.9 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1]) {
      bestLag = lag;
      break;
    }
  }
  if (bestLag == 0) return 0;
  const auto l = static_cast<std::size_t>(bestLag);
  const double a = r[l - 1], b = r[l], c = r[l + 1];
  const double denom = a - 2 * b + c;
  return bestLag + (denom != 0 ? 0.5 * (a - c) / denom : 0.0);
}

}  // namespace psolatest
