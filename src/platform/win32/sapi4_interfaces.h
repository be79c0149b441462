// The SAPI 4 text-to-speech interfaces this program uses, declared from
// their published identifiers and method orders (the system's headers have
// none). Only what the SAPI 4 service calls, or implements, is spelt out.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32/system_headers.h"

namespace platform::win32::sapi4 {

constexpr CLSID kMultimediaAudioDestination = {0xCB96B400, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr IID kAudioMultimediaDevice = {0xB68AD320, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr CLSID kEnumeratorClass = {0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
constexpr IID kEnumInterface = {0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
constexpr IID kNotifySinkInterface = {0x05EB6C6F, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
constexpr IID kAttributesInterface = {0x0FD6E2A1, 0xE77D, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
constexpr IID kBufNotifySinkInterface = {0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};

constexpr DWORD kCharsetText = 0;

// An engine mode as the enumerator describes it (1424 bytes): the mode's
// identifier at 540, its name (262 characters) at 556 and its language
// number at 818.
struct ModeInfo {
  std::uint8_t bytes[1424];

  GUID ModeId() const;
  std::string_view ModeName() const;
  std::uint16_t Language() const;
};

// A text handed to an engine: its bytes with the terminating zero.
struct Data {
  void* data;
  DWORD size;
};

// A component interface has no virtual destructor: its table of methods
// must be exactly the published one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

struct Central;

struct Enum : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, ModeInfo* modes, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(Enum** copy) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select(GUID mode, Central** engine, IUnknown* audio) = 0;

  // called through references, never destroyed through one
 protected:
  ~Enum() = default;
};

struct Central : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Inject(const char* tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE ModeGet(ModeInfo* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Phoneme(DWORD charset, DWORD flags, Data text, Data* phonemes) = 0;
  virtual HRESULT STDMETHODCALLTYPE PosnGet(std::uint64_t* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextData(DWORD charset, DWORD flags, Data text, void* sink, IID sinkInterface) = 0;
  virtual HRESULT STDMETHODCALLTYPE ToFileTime(std::uint64_t* position, FILETIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioPause() = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioResume() = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioReset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Register(void* sink, IID sinkInterface, DWORD* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnRegister(DWORD key) = 0;

  // called through references, never destroyed through one
 protected:
  ~Central() = default;
};

struct Attributes : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE PitchGet(WORD* pitch) = 0;
  virtual HRESULT STDMETHODCALLTYPE PitchSet(WORD pitch) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeGet(DWORD* realTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeSet(DWORD realTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SpeedGet(DWORD* speed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SpeedSet(DWORD speed) = 0;
  virtual HRESULT STDMETHODCALLTYPE VolumeGet(DWORD* volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE VolumeSet(DWORD volume) = 0;

  // called through references, never destroyed through one
 protected:
  ~Attributes() = default;
};

// The two sinks the program implements.
struct NotifySink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AttribChanged(DWORD attribute) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioStart(std::uint64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioStop(std::uint64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE Visual(std::uint64_t time, char phoneme, char englishPhoneme, DWORD hints,
                                           void* mouth) = 0;

  // called through references, never destroyed through one
 protected:
  ~NotifySink() = default;
};

struct BufNotifySink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE TextDataDone(std::uint64_t time, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextDataStarted(std::uint64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE BookMark(std::uint64_t time, DWORD mark) = 0;
  virtual HRESULT STDMETHODCALLTYPE WordPosition(std::uint64_t time, DWORD byteOffset) = 0;

  // called through references, never destroyed through one
 protected:
  ~BufNotifySink() = default;
};

#pragma GCC diagnostic pop

}  // namespace platform::win32::sapi4
