// Elapsed time of day, and the pause.
#include "base/Timer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

namespace {

constexpr int32_t kDayHundredths = 24 * 60 * 60 * 100;

int32_t g_start = 0;  // time of day of the last TimerOn, in hundredths of a second

int32_t NowHundredths() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + (local.tm_sec % 60)) * 100 +
         int32_t(ts.tv_nsec / 10'000'000);
}

void Split(int32_t t, uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs) {
  hs = uint16_t(t % 100);
  t /= 100;
  s = uint16_t(t % 60);
  t /= 60;
  m = uint16_t(t % 60);
  h = uint16_t(t / 60);
}

}  // namespace

void TimerOn(uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs) {
  g_start = NowHundredths();
  Split(g_start, h, m, s, hs);
}

void TimerOff(uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs) {
  int32_t elapsed = NowHundredths() - g_start;
  if (elapsed < 0) elapsed += kDayHundredths;  // the clock passed midnight
  // Whole hundredths split exactly (a packed real would lose a hundredth now and then).
  Split(elapsed, h, m, s, hs);
}

void Delay(uint16_t ms) {
  if (const auto& hook = PauseHook()) {
    hook(ms);
    return;
  }
  std::fflush(stdout);  // the report is read during the pause, also through a pipe
  // A monotonic clock: neither midnight nor a change of the system time can lengthen it.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

void Reset_Timer() { g_start = 0; }

uint64_t FileTimeNow() {
  // From 1601 to 1970: 369 years, 89 of them leap years.
  constexpr uint64_t kTo1970 = 11644473600ULL * 10000000ULL;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto steps = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return kTo1970 + uint64_t(std::max<int64_t>(steps, 0));
}

}  // namespace zarc
