/*
 * Checks how speech calls are routed to engines by kind. A fake engine made of five lambdas
 * records each call as text in a shared static log and is put into one engine slot. The tests then
 * compare that log's order, the kind the dispatcher reports and the headless backend's virtual
 * clock. SetUp resets the console, the dispatcher and every fake field, so the static state never
 * carries over from one test to the next.
 */
#include "speech/engine_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless/headless.h"
#include "sound/speech_state.h"

namespace {

// A fake engine that records the calls it gets and reports itself busy for a
// given number of busy tests after its start.
struct FakeEngine {
  // Shared by every lambda, because captureless lambdas can only reach static members; the log
  // reads as "<name> <call> <arguments>".
  static inline std::vector<std::string> calls;
  static inline bool startResult = true;
  // Tested with a post-decrement: a value of 3 answers busy three times and then not busy, and it
  // keeps falling below zero after that.
  static inline int busyTestsLeft = 0;

  // The braces fill EngineOperations' members in declaration order: start, finish, speak, busy
  // test, stop.
  static speech::EngineOperations Operations(const std::string& name) {
    // The lambdas hold no capture, so they read the name from this static; each call to Operations
    // renames the entries of every set it returned earlier.
    static std::string current;
    current = name;
    return {
        [](int voice, int rate, int pitch, const std::string& out) {
          calls.push_back(current + " start " + std::to_string(voice) + " " + std::to_string(rate) +
                          " " + std::to_string(pitch) + " " + out);
          // Lets a test make start fail by setting startResult to false.
          return startResult;
        },
        [] { calls.push_back(current + " finish"); },
        [](std::string_view text) { calls.push_back(current + " speak " + std::string(text)); },
        [](bool starting) {
          calls.push_back(current + (starting ? " busy starting" : " busy"));
          // starting is true only for the tests EngineStart makes while it waits.
          return busyTestsLeft-- > 0;
        },
        [] { calls.push_back(current + " stop"); },
    };
  }
};

class EngineDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::ResetConsoleForTests();
    // Keeps the headless backend so tests can read its virtual clock, which EngineStart's waiting
    // advances.
    backend_ = &platform::headless::Install({});
    speech::ResetEngineDispatchForTests();
    FakeEngine::calls.clear();
    FakeEngine::startResult = true;
    FakeEngine::busyTestsLeft = 0;
  }
  void TearDown() override {
    speech::ResetEngineDispatchForTests();
    console::ResetConsoleForTests();
  }
  platform::headless::HeadlessBackend* backend_ = nullptr;
};

TEST_F(EngineDispatchTest, KindSelectsTheEngineAndEveryCallFollowsIt) {
  struct Case {
    int kind;
    int slot;  // the kind whose engine must answer
  };
  const Case cases[] = {{3, 3}, {5, 5}, {54, 54}, {4, 4}, {7, 4}, {0, 4}, {-1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Reset for each case, so the fake put into the previous case's slot cannot answer this one.
    speech::ResetEngineDispatchForTests();
    FakeEngine::calls.clear();
    const std::string name = "engine" + std::to_string(c.slot);
    speech::ReplaceEngineForTests(c.slot, FakeEngine::Operations(name));
    EXPECT_TRUE(speech::EngineStart(2, 5, 6, "out.wav", c.kind));
    EXPECT_EQ(speech::CurrentEngineKind(), c.kind);
    speech::EngineSpeak("ola");
    EXPECT_FALSE(speech::EngineBusy(false));
    speech::EngineStop();
    speech::EngineFinish();
    // Start is followed by one "busy starting" test; because that test answers false, the wait
    // ends at once.
    const std::vector<std::string> expected = {
        name + " start 2 5 6 out.wav", name + " busy starting", name + " speak ola",
        name + " busy", name + " stop", name + " finish"};
    EXPECT_EQ(FakeEngine::calls, expected);
  }
}

TEST_F(EngineDispatchTest, FailedStartReturnsAtOnceWithoutWaiting) {
  FakeEngine::startResult = false;
  speech::ReplaceEngineForTests(5, FakeEngine::Operations("e"));
  const std::uint64_t before = backend_->VirtualMillis();
  // A failed start makes no busy test at all, so the clock must not move.
  EXPECT_FALSE(speech::EngineStart(1, 0, 0, "", 5));
  EXPECT_EQ(backend_->VirtualMillis(), before);
  EXPECT_EQ(FakeEngine::calls, std::vector<std::string>{"e start 1 0 0 "});
}

TEST_F(EngineDispatchTest, BusyEngineKeepsStartWaitingInFiftyMillisecondSteps) {
  FakeEngine::busyTestsLeft = 3;
  speech::ReplaceEngineForTests(4, FakeEngine::Operations("e"));
  const std::uint64_t before = backend_->VirtualMillis();
  EXPECT_TRUE(speech::EngineStart(1, 0, 0, "", 4));
  // Three busy answers at 50 ms each give 150 ms; the fourth test answers false.
  EXPECT_EQ(backend_->VirtualMillis() - before, 150u);
  // One start plus three busy answers plus the final not-busy test gives 5 entries.
  EXPECT_EQ(FakeEngine::calls.size(), 5u);  // start, then four busy tests
}

}  // namespace
