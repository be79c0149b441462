// The platform's own voices on Windows. Under wine, SAPI 5's voice class
// exists but none of its methods works, SAPI 5.4's class and SAPI 4 are not
// there: every adapter's start must then fail, leaving nothing open, so that
// the program speaks with its diphone synthesizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/platform_voice.h"
#include "engines/sapi4_voice.h"
#include "engines/sapi5_voice.h"
#include "platform/backend.h"
#include "platform/drive_c.h"
#include "platform/process.h"
#include "platform/win32/sapi_values.h"
#include "platform/win32/system_headers.h"
#include "platform/win32/win32_backend.h"
#include "started_modules.h"

namespace platform::win32 {
namespace {

TEST(SapiValues, LocaleListsNameTheirFirstLanguage) {
  const struct {
    const char* attribute;
    const char* language;
  } cases[] = {
      {"416", "pt-BR"}, {"816", "pt-PT"},      {"0416", "pt-BR"}, {"409;9", "en-US"}, {"416;816", "pt-BR"},
      {"c0a", "es-ES"}, {"", ""},              {"xyz", ""},       {"7fff", ""},      {"123456789", ""},
      {";416", ""},     {" 416 ", "pt-BR"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageOfLocaleList(c.attribute), c.language) << c.attribute;
}

TEST(SapiValues, RatesGoToPercentagesAndBack) {
  for (int rate = -10; rate <= 10; ++rate) EXPECT_EQ(Sapi5Rate(engines::Sapi5RatePercent(rate)), rate);
  const struct {
    int percent;
    int rate;
  } cases[] = {{100, 0}, {300, 10}, {900, 10}, {34, -10}, {1, -10}, {0, -10}, {-50, -10}, {173, 5}};
  for (const auto& c : cases) EXPECT_EQ(Sapi5Rate(c.percent), c.rate) << c.percent;
}

struct Form {
  const char* name;
  int kind;
  bool (*start)(int, int, int, const std::string&);
  void (*finish)();
  bool (*busy)();
};

bool Sapi4BusyNow() { return engines::Sapi4Busy(false); }

const Form kForms[] = {
    {"SAPI 4", 4, engines::StartSapi4Voice, engines::FinishSapi4Voice, Sapi4BusyNow},
    {"SAPI 5", 5, engines::StartSapi5Voice, engines::FinishSapi5Voice, engines::Sapi5Busy},
    {"SAPI 5.4", 54, engines::StartSapi54Voice, engines::FinishSapi54Voice, engines::Sapi54Busy},
};

class PlatformVoicesUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDriveCRoot("");
    Install();
    InitComponentLibrary();
    started_modules::Start(app::Module::kSapi5Voices);
  }
  void TearDown() override {
    started_modules::ShutDown();
    InstallBackend(nullptr);
  }

  static DWORD OpenHandles() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
  }
};

TEST_F(PlatformVoicesUnderWine, EveryStartFailsCleanlyAndAgain) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    // The first attempt may load the system's libraries for good.
    EXPECT_FALSE(form.start(1, 0, 0, ""));
    form.finish();
    const DWORD handles = OpenHandles();
    EXPECT_FALSE(form.start(2, 5, 3, ""));
    EXPECT_FALSE(form.busy());
    form.finish();
    form.finish();
    EXPECT_FALSE(form.start(1, 0, 0, ""));
    form.finish();
    EXPECT_EQ(OpenHandles(), handles);
    std::vector<ServiceVoice> voices;
    EXPECT_FALSE(engines::ListPlatformVoices(form.kind, voices));
  }
}

}  // namespace
}  // namespace platform::win32
