// The phoneme-line reader: one line of text becomes a phoneme with its
// duration and pitch points, a comment, a flush command, or an error with a
// readable reason. The reader never reads past the line it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psola {

// Limits of a sound line; values outside them are errors, not clipped.
inline constexpr double kMinDurationMs = 1.0;
inline constexpr double kMaxDurationMs = 30000.0;
inline constexpr double kMinPitchHz = 40.0;
inline constexpr double kMaxPitchHz = 1000.0;
inline constexpr std::size_t kMaxPitchPoints = 64;
inline constexpr std::size_t kMaxNameLength = 7;
inline constexpr std::size_t kMaxLineLength = 2048;

struct PitchPoint {
  double percent = 0;  // position in the phoneme, 0..100
  double hz = 0;
};

struct PhonemeLine {
  std::string name;
  double ms = 0;
  std::vector<PitchPoint> points;  // in the order of the line
};

enum class LineKind { Blank, Comment, Flush, Phoneme, Error };

struct ParsedLine {
  LineKind kind = LineKind::Blank;
  PhonemeLine phoneme;
  std::string error;  // set for LineKind::Error
};

// Reads one line, without its line end (a trailing CR is ignored). Fields are
// separated by blanks or tabs: a name, a duration in milliseconds, then pairs
// of position (percent) and frequency (Hz). ";" starts a comment line, "#" is
// a flush command.
ParsedLine ParsePhonemeLine(std::string_view line);

}  // namespace psola
