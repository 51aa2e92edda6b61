#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/stat_job.h"

namespace dos {
namespace {

// One window as the ramp sees it: the pace of the threads that worked in it, and whether
// they waited for names (starved).
struct Window {
  double pace;
  bool starved = false;
};

// The threads are doubled while the pace grows with them by kGain at least, and dropped
// back to the best number when it does not: on a host whose stats take turns the work goes
// back to one thread, where independent stats keep every slot. A starved window is not
// judged, the first only starts the clock, and while the folder is read nothing is settled.
TEST(RampTest, ThreadsOnlyWhereTheyPay) {
  const struct {
    std::string label;
    unsigned slots;
    bool reading;
    std::vector<Window> windows;
    unsigned level;  // the threads after the last window
    bool settled;
  } cases[] = {
      {"the first window starts the clock", 8, false, {{100}}, 1, false},
      {"the second judges one thread", 8, false, {{0}, {100}}, 2, false},
      {"stats that take turns go back to one", 8, false, {{0}, {100}, {105}}, 1, true},
      {"a doubling just short of the gain", 8, false, {{0}, {100}, {109.9}}, 1, true},
      {"a doubling just above the gain is kept", 8, false, {{0}, {100}, {111}}, 4, false},
      {"independent stats keep every slot", 8, false, {{0}, {100}, {190}, {380}, {700}}, 8, true},
      {"a slower window at eight goes back to four",
       8,
       false,
       {{0}, {100}, {190}, {380}, {390}},
       4,
       true},
      {"three slots: two, then three", 3, false, {{0}, {100}, {190}, {300}}, 3, true},
      {"one slot settles at once", 1, false, {{0}, {100}}, 1, true},
      {"a starved window keeps the number", 8, false, {{0}, {100}, {1, true}}, 2, false},
      {"a starved first window starts nothing", 8, false, {{0, true}, {100}}, 1, false},
      {"while reading, one thread's end is not settled", 1, true, {{0}, {100}}, 1, false},
      {"while reading, a drop is not settled", 8, true, {{0}, {100}, {100}}, 1, false},
      {"while reading, every slot is not settled", 2, true, {{0}, {100}, {190}, {380}}, 2, false},
  };
  for (const auto& c : cases) {
    RampMemory memory;
    RampStep step{1, false};
    for (const Window& window : c.windows) {
      ASSERT_FALSE(step.settled) << c.label << ": a window after the number was settled";
      step = DecideRamp(RampWindow{step.level, c.slots, window.starved, c.reading, window.pace},
                        &memory);
    }
    EXPECT_EQ(step.level, c.level) << c.label;
    EXPECT_EQ(step.settled, c.settled) << c.label;
  }
}

}  // namespace
}  // namespace dos
