// Character classes and case conversion of the built-in engine's text stages
// (cp1252 bytes; accented letters are whole characters here).
#pragma once

#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace tts::engine_chars {

constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// A-Z a-z and À Á Â Ã Ç É Ê Ì Í Ñ Ó Ô Õ Ù Ú Ü in both cases.
constexpr bool IsWordLetter(char c) {
  const unsigned char u = Byte(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
  switch (platform::Cp1252Upper(u)) {
    case 192: case 193: case 194: case 195: case 199: case 201: case 202: case 204:
    case 205: case 209: case 211: case 212: case 213: case 217: case 218: case 220:
      return true;
    default:
      return false;
  }
}

// The vowels of the rules' contexts: plain and accented, both cases.
constexpr bool IsVowel(char c) {
  const unsigned char u = Byte(c);
  switch (platform::Cp1252Upper(u)) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
    case 192: case 193: case 194: case 195: case 201: case 202: case 204: case 205:
    case 211: case 212: case 213: case 217: case 218: case 220:
      return true;
    default:
      return false;
  }
}

// B C D F G H J K L M N P Q R S T V W X Y Z in both cases, Ç Ñ ç ñ.
constexpr bool IsConsonant(char c) {
  const unsigned char u = Byte(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return !IsVowel(c);
  return u == 199 || u == 209 || u == 231 || u == 241;
}

// Space ! ( ) , . : ; ?
constexpr bool IsPassThroughMark(char c) {
  return c == ' ' || c == '!' || c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';' ||
         c == '?';
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letter case is platform's cp1252 case (every letter, accented ones too).
using platform::Cp1252Lower;
using platform::Cp1252LowerCase;
using platform::Cp1252UpperCase;
using platform::Cp1252Upper;

}  // namespace tts::engine_chars
