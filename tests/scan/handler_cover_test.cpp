// Every opcode the walk accepts, in every class and simulator version, has a handler that
// takes the record and moves the walk past it: no accepted record can make the walk stand still.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "bgl/BGLClass.h"
#include "scan/BGLScan.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// Every version with every tool: the class and the set of accepted opcodes follow from them.
std::vector<std::pair<uint16_t, uint16_t>> AllKinds() {
  std::vector<std::pair<uint16_t, uint16_t>> kinds;
  for (uint16_t fs = 0; fs <= max_fs_name_index; ++fs)
    for (uint16_t ds = 0; ds <= max_ds_name_index; ++ds) kinds.emplace_back(fs, ds);
  return kinds;
}

TEST(HandlerCover, EveryAcceptedOpcodeHasAHandlerOfItsClass) {
  for (const auto& [fs, ds] : AllKinds()) {
    const uint16_t cls = Get_bgl_class(fs, ds);
    const opcode_set set = Get_bgl_opcodes(cls);
    for (uint16_t op = 0; op < 256; ++op) {
      if (!opcode_valid(op, set)) continue;
      SCOPED_TRACE(::testing::Message() << "version " << fs << " tool " << ds << " class "
                                        << cls << " opcode 0x" << Hex(op));
      const OpcodeHandler* h = Get_Opcode_Handler(op, fs);
      ASSERT_NE(h, nullptr);
      const opcode_info* info = Get_opcode_info(op, fs);
      ASSERT_NE(info, nullptr);
      // The walk hands a record to its handler only from the opcode's own class on.
      EXPECT_LE(info->cls, cls);
    }
  }
}

class HandlerSteps : public ScanFixture {};

// Ends the test program with a message when one walk takes more than a minute of processor
// time (not of the clock, which a loaded machine stretches): a handler that left the walk
// where it stood would loop for ever.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  void Start(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = std::move(what);
    started_ = std::clock();
  }

 private:
  void Watch() {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::lock_guard<std::mutex> lock(mutex_);
      if (!what_.empty() && std::clock() - started_ > 60 * CLOCKS_PER_SEC) {
        std::fprintf(stderr, "the walk did not end: %s\n", what_.c_str());
        std::_Exit(1);
      }
    }
  }
  std::mutex mutex_;
  std::string what_;
  std::clock_t started_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each accepted opcode, followed by zero bytes: the walk takes the record where it starts and
// ends.
TEST_F(HandlerSteps, EveryAcceptedRecordMovesTheWalkForward) {
  Watchdog watchdog;
  std::set<std::pair<uint16_t, uint16_t>> done;  // (class, version) pairs already walked
  for (const auto& [fs, ds] : AllKinds()) {
    const uint16_t cls = Get_bgl_class(fs, ds);
    if (!done.insert({cls, fs}).second) continue;
    const opcode_set set = Get_bgl_opcodes(cls);
    for (uint16_t op = 0; op < 256; ++op) {
      if (!opcode_valid(op, set)) continue;
      const std::string what = "version " + std::to_string(fs) + " tool " + std::to_string(ds) +
                               " opcode 0x" + Hex(op);
      SCOPED_TRACE(what);
      watchdog.Start(what);
      Bytes code;
      code.u16(op).zeros(64);
      const std::vector<std::string> body = ScanCodeAs(code, fs, ds);
      const std::string at = " found at 0x" + Hex(kStart);
      bool taken = false;
      for (const std::string& line : body) taken = taken || line.find(at) != std::string::npos;
      EXPECT_TRUE(taken) << "no line for the record at its start";
    }
  }
  watchdog.Start({});
}

}  // namespace
}  // namespace zarc::test
