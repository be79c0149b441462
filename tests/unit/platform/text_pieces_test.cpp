// A long text cut into pieces for a voice handed it a piece at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/speech/text_pieces.h"

namespace {

std::vector<std::string> SplitPieces(std::string_view text, std::size_t maxChars) {
  std::vector<std::string> out;
  for (std::string_view piece : platform::SplitIntoPieces(text, maxChars)) out.emplace_back(piece);
  return out;
}

TEST(TextPiecesTest, EndsEachPieceAtTheLastSentenceElseClauseElseBlankElseTheLimit) {
  struct Case {
    const char* text;
    std::size_t maxChars;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"", 10, {""}},
      {"Bom dia.", 10, {"Bom dia."}},
      {"Exatamente", 10, {"Exatamente"}},  // as long as the limit: whole
      // Sentences packed up to the limit.
      {"Um. Dois. Tres. Quatro.", 12, {"Um. Dois. ", "Tres. ", "Quatro."}},
      {"Sim! Nao? Talvez. Fim", 12, {"Sim! Nao? ", "Talvez. Fim"}},
      // A sentence's end is preferred to a later clause's or blank.
      {"Um. dois, tres quatro", 15, {"Um. ", "dois, ", "tres quatro"}},
      // No sentence's end: a clause's, then a blank.
      {"um, dois tres quatro", 12, {"um, ", "dois tres ", "quatro"}},
      {"um; dois: tres quatro", 12, {"um; dois: ", "tres quatro"}},
      {"palavra palavra palavra", 10, {"palavra ", "palavra ", "palavra"}},
      // A newline is a blank.
      {"Linha um!\nLinha dois", 12, {"Linha um!\n", "Linha dois"}},
      // Marks without a blank after them do not end a piece.
      {"v1.2.3.4.5.6 fim", 10, {"v1.2.3.4.5", ".6 fim"}},
      // A mark whose blank lies beyond the limit does not either.
      {"Abcdefgh. ij", 9, {"Abcdefgh.", " ij"}},
      // No blank at all: cut at the limit.
      {"abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {" abcdefghijkl", 10, {" abcdefghi", "jkl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitPieces(c.text, c.maxChars), c.pieces);
  }
}

TEST(TextPiecesTest, PiecesOfAnyTextAreItWholeAndNoneIsEmptyOrTooLong) {
  const std::string alphabet = "abcde  .,;:!?\n\xe7\xe3";
  std::mt19937 random(7);
  for (std::size_t maxChars : {1u, 2u, 7u, 80u, 600u}) {
    for (int round = 0; round < 20; ++round) {
      std::string text(std::uniform_int_distribution<std::size_t>(0, 5000)(random), ' ');
      for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      SCOPED_TRACE(testing::Message() << maxChars << " " << text.size());
      const std::vector<std::string_view> pieces = platform::SplitIntoPieces(text, maxChars);
      std::string joined;
      for (std::string_view piece : pieces) {
        EXPECT_LE(piece.size(), maxChars);
        if (text.size() > maxChars) {
          EXPECT_FALSE(piece.empty());
        }
        joined += piece;
      }
      EXPECT_EQ(joined, text);
    }
  }
}

}  // namespace
