// Everyday written forms read as a Brazilian reads them aloud, for the text
// normalisation: clock times ("14h30", "8:50"), dates ("20/07/1969"), money
// ("R$ 2.345,67", "US$ 3", "€ 45"), percentages, units after a number
// ("3 kg", "120 m²", "31°C", "80 km/h"), scores and dimensions ("3 x 0",
// "2 x 3 m"), simple fractions ("3/4"), e-mail and web addresses, telephone
// numbers and postal codes, Roman numerals where they are numbers ("século
// XIX", "Luís XIV", "capítulo III"), and numbers that agree with a feminine
// noun ("duas semanas", "duzentas pessoas").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tts {

// When one of the forms begins at pos (0-based, the start of a token: the
// text's start or after a character that is neither a letter nor a digit),
// appends its words and a space to out, moves pos past it and returns true.
// Otherwise leaves both and returns false.
bool ReadEverydayFormAt(std::string_view text, std::size_t& pos, std::string& out);

// The value of a Roman numeral in upper case ("XIV" = 14), 0 when the text
// is not one written the usual way (at most 3999).
int RomanValue(std::string_view text);

}  // namespace tts
