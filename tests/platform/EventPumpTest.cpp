/*
 * Checks TThrottledEventPump, which lets ProcessMessages be called very often while running the
 * real Pump at most once per kIntervalMs. It reads an injected millisecond clock only every
 * kCallsPerCheck calls, and ProcessMessagesNow pumps at once. The pump never reenters itself and
 * clears its pumping flag even when Pump throws. A pump installed with SetCurrentEventPump serves
 * CurrentEventPump and PumpInWaitIfDue on its own thread only; elsewhere TNullEventPump stands in.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <thread>

#include "platform/EventPump.h"

namespace corvina {
namespace {

// Counts its pumps over a clock the test moves; a pump may call back into the pump.
class TCountingPump final : public TThrottledEventPump {
 public:
  // The clock reads the test's variable by reference, so moving now moves the pump's time.
  explicit TCountingPump(std::uint64_t& now) : TThrottledEventPump([&now] { return now; }) {}
  int Pumps = 0;
  bool ReenterWhilePumping = false;
  bool ThrowWhilePumping = false;

 protected:
  void Pump() override {
    ++Pumps;
    if (ReenterWhilePumping) {
      // Makes enough calls that the clock would be read, then asks for an immediate pump, so the
      // count shows whether either nested path reenters.
      for (std::uint32_t i = 0; i < 10 * kCallsPerCheck; ++i) ProcessMessages();
      ProcessMessagesNow();
    }
    if (ThrowWhilePumping) throw std::runtime_error("handler failed");
  }
};

void Call(TEventPump& pump, std::uint32_t times) {
  for (std::uint32_t i = 0; i < times; ++i) pump.ProcessMessages();
}

TEST(TThrottledEventPump, PumpsOncePerIntervalAndReadsTheClockEveryFewCalls) {
  std::uint64_t now = 1000;
  TCountingPump pump(now);
  constexpr std::uint32_t kCheck = TThrottledEventPump::kCallsPerCheck;
  // The steps encode an interval of 30 ms. Construction sets the last pump at 1000. At 1030 only
  // the next call completes kCheck calls and pumps. 1059 is still inside the interval, and at 1060
  // one check pumps. At 11060 two checks give one pump, because the first one resets the last-pump
  // time.
  const struct {
    const char* name;
    std::uint64_t advanceMs;
    std::uint32_t calls;
    int pumpsAfter;
  } steps[] = {
      {"the interval has not passed since construction", 0, 10 * kCheck, 0},
      {"the interval has passed, but too few calls to look at the clock", 30, kCheck - 1, 0},
      {"the next call reads the clock", 0, 1, 1},
      {"many calls within the interval", 29, 100 * kCheck, 1},
      {"the interval passed: one pump per check, then none", 1, kCheck, 2},
      {"a long pause is one pump, not many", 10000, 2 * kCheck, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    now += step.advanceMs;
    Call(pump, step.calls);
    EXPECT_EQ(pump.Pumps, step.pumpsAfter);
  }
}

TEST(TThrottledEventPump, APumpIsNeverEnteredTwice) {
  std::uint64_t now = 0;
  TCountingPump pump(now);
  pump.ReenterWhilePumping = true;
  pump.ProcessMessagesNow();
  EXPECT_EQ(pump.Pumps, 1);
  EXPECT_FALSE(pump.IsPumping());
}

TEST(TThrottledEventPump, AFailingHandlerLeavesThePumpUsable) {
  std::uint64_t now = 0;
  TCountingPump pump(now);
  pump.ThrowWhilePumping = true;
  EXPECT_THROW(pump.ProcessMessagesNow(), std::runtime_error);
  EXPECT_FALSE(pump.IsPumping());
  pump.ThrowWhilePumping = false;
  // The throwing call still counted as a pump; after a full interval, kCheck calls pump again.
  now += TThrottledEventPump::kIntervalMs;
  Call(pump, TThrottledEventPump::kCallsPerCheck);
  EXPECT_EQ(pump.Pumps, 2);
}

// A wait in short slices pumps once the interval has passed since the last pump, whoever pumped.
TEST(TThrottledEventPump, AWaitInSlicesPumpsWhenTheIntervalHasPassedSinceAnyPump) {
  std::uint64_t now = 1000;
  TCountingPump pump(now);
  SetCurrentEventPump(&pump);
  // Starting from 1000: at 1010 no pump; at 1030 a pump; at 1040 none. At 1070 the row loop pumps,
  // so the wait sees no gap. At 1080 none, and at 1100 a pump, 30 after the row loop.
  const struct {
    const char* name;
    std::uint64_t advanceMs;
    bool rowLoopPumps;  // the row loop pumps first, at the new time
    int pumpsAfter;
  } steps[] = {
      {"a slice before the interval", 10, false, 0},
      {"the interval reached", 20, false, 1},
      {"the next slice", 10, false, 1},
      {"the row loop pumped just now", 30, true, 2},
      {"the slice after it", 10, false, 2},
      {"the interval since the row loop's pump", 20, false, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    now += step.advanceMs;
    if (step.rowLoopPumps) pump.ProcessMessagesNow();
    PumpInWaitIfDue();
    EXPECT_EQ(pump.Pumps, step.pumpsAfter);
  }
  // Uninstalls the pump so later tests see the null pump again.
  SetCurrentEventPump(nullptr);
}

TEST(CurrentEventPump, IsTheNullPumpUnlessOneIsInstalledOnItsThread) {
  std::uint64_t now = 0;
  TCountingPump pump(now);
  EXPECT_NE(dynamic_cast<TNullEventPump*>(&CurrentEventPump()), nullptr);
  EXPECT_FALSE(OnPumpThread());
  SetCurrentEventPump(&pump);
  EXPECT_EQ(&CurrentEventPump(), &pump);
  EXPECT_TRUE(OnPumpThread());
  bool elsewhere = true;
  std::thread([&elsewhere] { elsewhere = OnPumpThread(); }).join();
  EXPECT_FALSE(elsewhere);
  SetCurrentEventPump(nullptr);
  EXPECT_NE(dynamic_cast<TNullEventPump*>(&CurrentEventPump()), nullptr);
  EXPECT_FALSE(OnPumpThread());
}

}  // namespace
}  // namespace corvina
