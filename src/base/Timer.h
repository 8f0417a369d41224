// Elapsed time of day, used for the three-second pause.
#pragma once
#include <cstdint>

namespace zarc {
void TimerOn(uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs);
void TimerOff(uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs);
// Returns once ms milliseconds have passed; runs the pause hook of the run context when one
// is set (tests), else waits on a monotonic clock so that midnight cannot lengthen it.
void Delay(uint16_t ms);
void Reset_Timer();  // a new run: no start time
// The time of day now, UTC, in 100-nanosecond steps since 1601 (the time stamp of the
// section-table scenery files).
uint64_t FileTimeNow();
}  // namespace zarc
