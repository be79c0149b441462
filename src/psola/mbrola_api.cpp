// The library's C entry points, with the names, arguments and results that a
// program binding an MBROLA synthesizer at run time expects. One synthesizer
// instance is current between init_MBR and close_MBR.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "psola/synthesizer.h"

// Gives each entry point C linkage and default visibility, so a program binding the library at run
// time finds it by its plain name.
#define PSOLA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kVersion = "3.3 (psola 1.0, our own overlap-add synthesizer)";

// Sample formats of readtype_MBR.
constexpr int kLinear16 = 0;
constexpr int kUnsigned8 = 1;

// State that outlives any instance. A later init_MBR applies noError and volume to the instance it
// makes. lastError_MBR reports error and errorText only while no instance exists.
struct Library {
  std::unique_ptr<psola::Synthesizer> synth;
  int error = psola::kNoError;  // errors met without an instance
  std::string errorText;
  bool noError = false;
  float volume = 1.0f;
};

Library& Lib() {
  static Library library;
  return library;
}

void LibraryError(int code, std::string text) {
  Lib().error = code;
  Lib().errorText = std::move(text);
}

// Entry points that need an instance call this first. Without one it records a database error, and
// the caller returns -1.
bool Ready() {
  if (Lib().synth) return true;
  LibraryError(psola::kErrorDatabase, "no voice database: init_MBR has not succeeded");
  return false;
}

// Copies at most size - 1 characters and always ends with a NUL, returning the count copied; with
// no room it writes nothing and returns 0. With size 5 and text "abcdefg", the buffer gets "abcd"
// and 4 is returned.
int CopyText(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// A phone object of the phone interface: a name, a length and pitch points.
struct PhoneObject {
  std::string name;
  float length = 0;
  std::vector<std::pair<float, float>> points;
};

}  // namespace

PSOLA_EXPORT int init_MBR(char* path) {
  Library& lib = Lib();
  // The current instance is dropped first, so a failed call leaves none, and its library error is
  // the one lastError_MBR then reports.
  lib.synth.reset();
  if (path == nullptr) {
    LibraryError(psola::kErrorArgument, "no database path");
    return -1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LibraryError(psola::kErrorDatabase, std::string("cannot open the voice database ") + path);
    return -1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string reason;
  std::optional<psola::VoiceDatabase> db = psola::LoadVoiceDatabase(bytes, reason);
  if (!db) {
    LibraryError(psola::kErrorDatabase, std::string(path) + ": " + reason);
    return -1;
  }
  lib.synth = std::make_unique<psola::Synthesizer>(std::move(*db));
  // Settings chosen before this call, or kept from an earlier instance, are applied to the new
  // one.
  lib.synth->SetNoError(lib.noError);
  lib.synth->SetVolume(lib.volume);
  LibraryError(psola::kNoError, "");
  return 0;
}

// Renaming and cloning of phoneme names are not supported; the database is
// opened as by init_MBR.
PSOLA_EXPORT int init_rename_MBR(char* path, char* /*rename*/, char* /*clone*/) { return init_MBR(path); }

PSOLA_EXPORT void close_MBR(void) { Lib().synth.reset(); }

PSOLA_EXPORT void reset_MBR(void) {
  if (Lib().synth) Lib().synth->Reset();
  LibraryError(psola::kNoError, "");
}

PSOLA_EXPORT int write_MBR(char* text) {
  if (!Ready()) return -1;
  // A null text writes nothing and is not an error. Otherwise the result is the byte count handed
  // over, however many lines it holds.
  if (text == nullptr) return 0;
  const std::size_t n = std::strlen(text);
  Lib().synth->Write(std::string_view(text, n));
  return static_cast<int>(n);
}

PSOLA_EXPORT int flush_MBR(void) {
  if (!Ready()) return -1;
  Lib().synth->Flush();
  return 0;
}

PSOLA_EXPORT int read_MBR(short* buffer, int wanted) {
  // Without an instance, or with nothing wanted, this returns 0 samples and records no error.
  if (!Lib().synth || buffer == nullptr || wanted <= 0) return 0;
  return static_cast<int>(Lib().synth->Read(std::span<std::int16_t>(buffer, static_cast<std::size_t>(wanted))));
}

PSOLA_EXPORT int readtype_MBR(void* buffer, int wanted, int type) {
  if (type == kLinear16) return read_MBR(static_cast<short*>(buffer), wanted);
  if (type != kUnsigned8) {
    LibraryError(psola::kErrorArgument, "unknown sample format");
    return -1;
  }
  if (!Lib().synth || buffer == nullptr || wanted <= 0) return 0;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(wanted));
  const std::size_t n = Lib().synth->Read(samples);
  auto* out = static_cast<std::uint8_t*>(buffer);
  // Keeps the top byte of each 16-bit sample and offsets it by 128: -32768 becomes 0, 0 becomes
  // 128 and 32767 becomes 255.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((samples[i] >> 8) + 128);
  return static_cast<int>(n);
}

// While an instance exists its own error is reported; otherwise the library's.
PSOLA_EXPORT int lastError_MBR(void) { return Lib().synth ? Lib().synth->LastError() : Lib().error; }

PSOLA_EXPORT int lastErrorStr_MBR(char* buffer, int size) {
  return CopyText(Lib().synth ? Lib().synth->LastErrorText() : Lib().errorText, buffer, size);
}

PSOLA_EXPORT void resetError_MBR(void) {
  if (Lib().synth) Lib().synth->ClearError();
  LibraryError(psola::kNoError, "");
}

PSOLA_EXPORT void setNoError_MBR(int on) {
  Lib().noError = on != 0;
  if (Lib().synth) Lib().synth->SetNoError(on != 0);
}

PSOLA_EXPORT int getNoError_MBR(void) { return Lib().noError ? 1 : 0; }

// The output rate is the database's; another rate is refused.
PSOLA_EXPORT void setFreq_MBR(int rate) {
  // Nothing is changed here. A rate other than the database's only records an argument error, and
  // while there is no instance any rate passes silently.
  if (Lib().synth && rate != static_cast<int>(Lib().synth->Database().rate)) {
    LibraryError(psola::kErrorArgument, "the output rate is the database's (16000 Hz)");
  }
}

PSOLA_EXPORT int getFreq_MBR(void) { return Lib().synth ? static_cast<int>(Lib().synth->Database().rate) : 0; }

PSOLA_EXPORT void setVolumeRatio_MBR(float ratio) {
  // The negated range test also turns away a NaN. A ratio outside 0 to 16 leaves the volume as it
  // was and records no error.
  if (!(ratio >= 0.0f && ratio <= 16.0f)) return;
  Lib().volume = ratio;
  if (Lib().synth) Lib().synth->SetVolume(ratio);
}

PSOLA_EXPORT float getVolumeRatio_MBR(void) { return Lib().volume; }

PSOLA_EXPORT void getVersion_MBR(char* buffer, int size) { CopyText(kVersion, buffer, size); }

// Index 0: the database's description; 1: its phoneme names.
PSOLA_EXPORT int getDatabaseInfo_MBR(char* buffer, int size, int index) {
  if (!Lib().synth) return 0;
  const psola::VoiceDatabase& db = Lib().synth->Database();
  if (index == 0) return CopyText(db.info, buffer, size);
  if (index == 1) {
    std::string names;
    // Names are joined by single spaces, as in "_ a b". A buffer too small cuts the list wherever
    // its room ends.
    for (const std::string& name : db.phonemes) names += (names.empty() ? "" : " ") + name;
    return CopyText(names, buffer, size);
  }
  return 0;
}

// The library reads its phoneme lines itself; another reader is not taken.
PSOLA_EXPORT void setParser_MBR(void* /*parser*/) {}

PSOLA_EXPORT void* init_Phone(const char* name, float length) {
  // The caller owns the object and frees it with close_Phone; a null name gives an empty one.
  auto* phone = new PhoneObject;
  phone->name = name == nullptr ? "" : name;
  phone->length = length;
  return phone;
}

PSOLA_EXPORT void reset_Phone(void* phone) {
  // Only the pitch points are dropped; name and length stay.
  if (phone != nullptr) static_cast<PhoneObject*>(phone)->points.clear();
}

PSOLA_EXPORT void close_Phone(void* phone) { delete static_cast<PhoneObject*>(phone); }

PSOLA_EXPORT void appendf0_Phone(void* phone, float position, float hz) {
  if (phone != nullptr) static_cast<PhoneObject*>(phone)->points.emplace_back(position, hz);
}
