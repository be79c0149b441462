/*
 * Classifies one line of phoneme text as blank, comment, flush, phoneme or error. The line is
 * split into blank-separated fields, and the first field picks the kind. A phoneme's name,
 * duration and pitch pairs are then checked against the header's limits. The first failed check
 * returns through Fail, so a partly read phoneme is never returned as a phoneme.
 */
#include "psola/phoneme_lines.h"

#include <charconv>
#include <cmath>

namespace psola {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Runs of blanks, tabs or CRs separate fields and never yield an empty one: "a  100\r" gives "a"
// and "100".
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A plain decimal number: digits with at most one point; no sign, no exponent.
bool ParseNumber(std::string_view text, double& out) {
  // The character scan turns away signs, exponents and other characters before from_chars runs. So
  // "-5", "1e3" and "1.2.3" fail, and "." fails for lack of a digit.
  if (text.empty() || text.size() > 24) return false;
  int points = 0;
  int digits = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  if (points > 1 || digits == 0) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

ParsedLine Fail(std::string reason, std::string_view line) {
  ParsedLine result;
  result.kind = LineKind::Error;
  constexpr std::size_t kShown = 60;
  // Only the first 60 characters of the line are quoted, with "..." marking a cut. Reason "no
  // duration" on line "a" gives: no duration in line "a".
  result.error = std::move(reason) + " in line \"" + std::string(line.substr(0, kShown)) +
                 (line.size() > kShown ? "...\"" : "\"");
  return result;
}

}  // namespace

ParsedLine ParsePhonemeLine(std::string_view line) {
  if (line.size() > kMaxLineLength) return Fail("line too long", line);
  const std::vector<std::string_view> fields = SplitFields(line);
  ParsedLine result;
  // A line of nothing but blanks stays LineKind::Blank with every field empty.
  if (fields.empty()) return result;
  if (fields[0].front() == ';') {
    result.kind = LineKind::Comment;
    return result;
  }
  if (fields[0] == "#") {
    result.kind = fields.size() == 1 ? LineKind::Flush : LineKind::Error;
    if (fields.size() != 1) return Fail("text after the flush command", line);
    return result;
  }
  if (fields[0].size() > kMaxNameLength) return Fail("phoneme name too long", line);
  for (char c : fields[0]) {
    // A name may hold only printable ASCII other than space.
    if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) {
      return Fail("bad character in the phoneme name", line);
    }
  }
  if (fields.size() < 2) return Fail("no duration", line);
  PhonemeLine& phoneme = result.phoneme;
  phoneme.name = std::string(fields[0]);
  if (!ParseNumber(fields[1], phoneme.ms)) return Fail("malformed duration", line);
  if (phoneme.ms < kMinDurationMs || phoneme.ms > kMaxDurationMs) {
    return Fail("duration out of range (1 to 30000 ms)", line);
  }
  const std::size_t values = fields.size() - 2;
  if (values % 2 != 0) return Fail("a position without its frequency", line);
  // With 2 + 2n fields there are n pairs. "a 80 50 120" gives one point at 50 % and 120 Hz, while
  // "a 80 50" fails as odd.
  if (values / 2 > kMaxPitchPoints) return Fail("more than 64 pitch points", line);
  for (std::size_t i = 2; i < fields.size(); i += 2) {
    PitchPoint point;
    if (!ParseNumber(fields[i], point.percent) || !ParseNumber(fields[i + 1], point.hz)) {
      return Fail("malformed pitch point", line);
    }
    if (point.percent > 100.0) return Fail("pitch position beyond 100 %", line);
    if (point.hz < kMinPitchHz || point.hz > kMaxPitchHz) {
      return Fail("frequency out of range (40 to 1000 Hz)", line);
    }
    phoneme.points.push_back(point);
  }
  result.kind = LineKind::Phoneme;
  return result;
}

}  // namespace psola
