// Character classes and case conversion of the built-in engine's text stages
// (cp1252 bytes; accented letters are whole characters here).
#pragma once

#include <string>
#include <string_view>

namespace tts::engine_chars {

constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// A-Z a-z and À Á Â Ã Ç É Ê Ì Í Ñ Ó Ô Õ Ù Ú Ü in both cases.
constexpr bool IsWordLetter(char c) {
  const unsigned char u = Byte(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
  const unsigned char upper = u >= 224 ? static_cast<unsigned char>(u - 32) : u;
  switch (upper) {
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
  const unsigned char upper = (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32)
                              : u >= 224             ? static_cast<unsigned char>(u - 32)
                                                     : u;
  switch (upper) {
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

// Upper case of every cp1252 letter (a-z, à..þ except ÷, š œ ž ÿ).
constexpr char ToUpper(char c) {
  const unsigned char u = Byte(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 224 && u != 247 && u != 255) return static_cast<char>(u - 32);
  if (u == 154) return static_cast<char>(138);
  if (u == 156) return static_cast<char>(140);
  if (u == 158) return static_cast<char>(142);
  if (u == 255) return static_cast<char>(159);
  return c;
}

// Lower case of every cp1252 letter (the inverse of ToUpper).
constexpr char ToLower(char c) {
  const unsigned char u = Byte(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 192 && u <= 222 && u != 215) return static_cast<char>(u + 32);
  if (u == 138) return static_cast<char>(154);
  if (u == 140) return static_cast<char>(156);
  if (u == 142) return static_cast<char>(158);
  if (u == 159) return static_cast<char>(255);
  return c;
}

inline std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToUpper(c);
  return out;
}

inline std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

}  // namespace tts::engine_chars
