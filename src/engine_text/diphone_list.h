// The list of diphones of the engine's voice database ("portug.dfn"): which
// pairs of phonemes the voice can join.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tts {

// Replaces the list with the file's pairs. False when the file cannot be
// read (the list is then empty).
bool LoadDiphoneList(std::string_view path);
bool LoadDiphoneList(std::span<const std::uint8_t> fileBytes);
void ReleaseDiphoneList();

// True when "first-second" is in the list (compared without regard to case).
bool HasDiphone(std::string_view first, std::string_view second);

// The sorted list, for tests.
const std::vector<std::string>& DiphoneList();

}  // namespace tts
