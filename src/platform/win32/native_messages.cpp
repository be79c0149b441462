/*
 * Maps between the program's message numbers and the system's, and converts texts between cp1252
 * and UTF-16. Program messages below kNativeUserFirst are shifted up by kNativeAppFirst and others
 * pass unchanged. ProgramMessageOf undoes both and returns false for any system message outside
 * those ranges.
 */
#include "platform/win32/native_messages.h"

#include "platform/text_encoding.h"

namespace platform::win32 {

std::uint32_t NativeMessageOf(std::uint32_t programMessage) {
  if (programMessage < kNativeUserFirst) return kNativeAppFirst + programMessage;
  return programMessage;
}

bool ProgramMessageOf(std::uint32_t nativeMessage, std::uint32_t& programMessage) {
  // A shifted message comes back down: kNativeAppFirst + 3 gives 3.
  if (nativeMessage >= kNativeAppFirst && nativeMessage < kNativeAppFirst + kNativeUserFirst) {
    programMessage = nativeMessage - kNativeAppFirst;
    return true;
  }
  if (nativeMessage >= kNativeUserFirst && nativeMessage < kNativeAppFirst) {
    programMessage = nativeMessage;
    return true;
  }
  return false;
}

// The run-time library's rules: inside quotes, a run of backslashes is
// literal unless a quote follows it, when each backslash must be doubled and
// the quote escaped.
std::wstring QuoteArgument(std::wstring_view argument) {
  // A non-empty argument without blanks or quotes needs no quoting; an empty one becomes "".
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring WideOfCp1252(std::string_view cp1252) {
  std::wstring out;
  out.reserve(cp1252.size());
  for (char c : cp1252) out += static_cast<wchar_t>(Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Cp1252OfWide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t code = wide[i];
    // A surrogate pair is joined into one code point before lookup: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, so the pair yields a single byte or a single '?'.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
      ++i;
    }
    const int byte = UnicodeToCp1252(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace platform::win32
