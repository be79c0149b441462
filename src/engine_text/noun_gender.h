// The grammatical gender of a noun after a number, so that "2 semanas" is
// read "duas semanas" and "200 pessoas" "duzentas pessoas". The gender comes
// from the noun's ending (a noun in -a, -ã, -ção, -são, -dade, -gem, -ise,
// -tude, -ie is feminine) with fixed lists of the nouns that break the
// endings' rule ("dia", "problema", "motorista" are masculine; "vez",
// "noite", "flor" are feminine). Plurals are looked up by their singular.
#pragma once

#include <string>
#include <string_view>

namespace tts {

// True when the word (cp1252, any case) is a feminine noun.
bool IsFeminineNoun(std::string_view word);

// The feminine form of a cardinal in words: "um" and "dois" become "uma" and
// "duas", the hundreds in -entos become -entas, except before a scale word
// that is itself masculine ("dois milhões de pessoas" stays).
std::string FeminineCardinal(std::string_view words);

}  // namespace tts
