/*
 * Parses a voice database image held in memory into a VoiceDatabase and answers lookups on it.
 * LoadVoiceDatabase walks the image once with Reader, a little-endian cursor, in a fixed order:
 * header, info text, phoneme names, diphone records, pitch marks, samples. The size computed from
 * the header's counts must equal the image size exactly, so every later read stays inside the
 * image. PhonemeIndex and Find then map a name to its index, and a phoneme pair to its diphone
 * through the square diphoneOf table.
 */
#include "psola/voice_database.h"

#include <cstring>

namespace psola {
namespace {

constexpr char kMagic[8] = {'P', 'S', 'O', 'L', 'A', 'D', 'B', '1'};
constexpr std::size_t kHeaderBytes = 48;
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kInfoBytes = 64;
constexpr std::size_t kDiphoneBytes = 24;
constexpr std::uint32_t kMaxPhonemes = 255;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Compares against the bytes that remain rather than adding count to at_, so a huge count cannot
  // wrap the sum.
  bool Has(std::size_t count) const { return count <= bytes_.size() - at_; }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    // Little-endian: byte 0 is the lowest.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[at_ + static_cast<std::size_t>(i)]) << (8 * i);
    at_ += 4;
    return v;
  }
  std::uint16_t U16() {
    const auto v = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  std::uint8_t U8() { return bytes_[at_++]; }
  // Reads a fixed-width field that stops at the first NUL but always advances by the full size:
  // "ab" followed by NULs in an 8-byte field gives "ab" and moves 8 bytes on.
  std::string Text(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && bytes_[at_ + i] != 0; ++i) text += static_cast<char>(bytes_[at_ + i]);
    at_ += size;
    return text;
  }
  std::size_t Position() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

// Linear search that returns the first match, or -1 for an unknown name; the loader refuses
// duplicate names, so the match is unique.
int VoiceDatabase::PhonemeIndex(std::string_view name) const {
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    if (phonemes[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const Diphone* VoiceDatabase::Find(int left, int right) const {
  const auto count = static_cast<int>(phonemes.size());
  if (left < 0 || right < 0 || left >= count || right >= count) return nullptr;
  // Row-major table. With 40 phonemes, left 2 and right 5 read entry 2 * 40 + 5 = 85.
  const std::int32_t index = diphoneOf[static_cast<std::size_t>(left * count + right)];
  return index < 0 ? nullptr : &diphones[static_cast<std::size_t>(index)];
}

// On failure the reason goes to error and the partly built database is dropped.
std::optional<VoiceDatabase> LoadVoiceDatabase(std::span<const std::uint8_t> bytes, std::string& error) {
  Reader in(bytes);
  auto fail = [&error](const char* reason) {
    error = reason;
    return std::nullopt;
  };
  if (!in.Has(kHeaderBytes) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return fail("not a voice database");
  }
  in.Text(sizeof kMagic);
  VoiceDatabase db;
  db.rate = in.U32();
  const std::uint32_t baseCentiHz = in.U32();
  const std::uint32_t phonemeCount = in.U32();
  const std::uint32_t diphoneCount = in.U32();
  const std::uint32_t markCount = in.U32();
  const std::uint32_t sampleCount = in.U32();
  // After the 8 magic bytes and six 4-byte counts, Position is 32, so this skips the 16 reserved
  // bytes.
  in.Text(kHeaderBytes - in.Position());  // reserved
  if (db.rate != 16000) return fail("the database is not at 16000 Hz");
  if (baseCentiHz < 4000 || baseCentiHz > 100000) return fail("bad base pitch");
  db.baseHz = baseCentiHz / 100.0;
  if (phonemeCount == 0 || phonemeCount > kMaxPhonemes) return fail("bad phoneme count");
  // With at most 255 phonemes the product is at most 65025, so it cannot overflow 32 bits.
  if (diphoneCount > phonemeCount * phonemeCount) return fail("bad diphone count");
  // For 3 phonemes, 2 diphones, 5 marks and 100 samples: 48 + 64 + 24 + 48 + 20 + 200 = 404 bytes.
  const std::size_t expected = kHeaderBytes + kInfoBytes + std::size_t{phonemeCount} * kNameBytes +
                               std::size_t{diphoneCount} * kDiphoneBytes + std::size_t{markCount} * 4 +
                               std::size_t{sampleCount} * 2;
  if (expected != bytes.size()) return fail("the database's size does not match its header");
  db.info = in.Text(kInfoBytes);
  for (std::uint32_t i = 0; i < phonemeCount; ++i) {
    std::string name = in.Text(kNameBytes);
    // The duplicate check runs before push_back, so each name is compared only with earlier ones;
    // an empty name means the field began with a NUL.
    if (name.empty() || db.PhonemeIndex(name) >= 0) return fail("empty or repeated phoneme name");
    db.phonemes.push_back(std::move(name));
  }
  if (db.PhonemeIndex("_") < 0) return fail("no silence phoneme \"_\"");
  db.diphoneOf.assign(std::size_t{phonemeCount} * phonemeCount, -1);
  for (std::uint32_t i = 0; i < diphoneCount; ++i) {
    const std::uint8_t left = in.U8();
    const std::uint8_t right = in.U8();
    // Two padding bytes: 1 + 1 + 2 + 5 * 4 gives the 24-byte record.
    in.U16();
    Diphone d;
    d.firstSample = in.U32();
    d.sampleCount = in.U32();
    d.boundary = in.U32();
    d.firstMark = in.U32();
    d.markCount = in.U32();
    if (left >= phonemeCount || right >= phonemeCount) return fail("diphone of an unknown phoneme");
    std::int32_t& slot = db.diphoneOf[std::size_t{left} * phonemeCount + right];
    if (slot >= 0) return fail("repeated diphone");
    // The subtraction form checks firstSample + sampleCount <= sampleCount total without an
    // addition that could wrap.
    if (d.firstSample > sampleCount || d.sampleCount > sampleCount - d.firstSample || d.sampleCount == 0 ||
        d.boundary > d.sampleCount) {
      return fail("diphone samples out of range");
    }
    if (d.markCount == 0 || d.firstMark > markCount || d.markCount > markCount - d.firstMark) {
      return fail("diphone marks out of range");
    }
    slot = static_cast<std::int32_t>(db.diphones.size());
    db.diphones.push_back(d);
  }
  db.marks.resize(markCount);
  for (auto& m : db.marks) m = in.U32();
  for (const Diphone& d : db.diphones) {
    std::uint32_t previous = 0;
    for (std::uint32_t k = 0; k < d.markCount; ++k) {
      // The top bit flags a voiced period and is masked off. Positions must rise strictly within
      // each diphone and stay below its sample count.
      const std::uint32_t position = db.marks[d.firstMark + k] & kMarkPosition;
      if (position >= d.sampleCount || (k > 0 && position <= previous)) return fail("pitch marks out of order");
      previous = position;
    }
  }
  db.samples.resize(sampleCount);
  for (auto& s : db.samples) s = static_cast<std::int16_t>(in.U16());
  return db;
}

}  // namespace psola
