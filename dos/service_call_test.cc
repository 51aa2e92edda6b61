#include "dos/service_call.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dos/dos.h"
#include "host/host.h"
#include "testing/test_support.h"

namespace dos::internal {
namespace {

// A host whose stat fails with g_code and keeps its words for that failure until they are
// taken, as the backends do.
int g_code = 0;
bool g_words_kept = false;
int FailingStat(const std::string&, host::HostStat*) {
  g_words_kept = g_code != 0;
  return g_code;
}
const char* Words(int code) {
  const bool kept = g_words_kept && code == g_code;
  g_words_kept = false;
  return kept ? "the host's words" : nullptr;
}

// The failure record's text: "WHAT: the code's text (WORDS)".
std::string Recorded(std::string_view what, int code, std::string_view words = {}) {
  std::string text(what);
  text.append(": ").append(ErrorText(code));
  if (!words.empty()) text.append(" (").append(words).append(")");
  return text;
}

class FrameTest : public testing::ScratchDirTest {
 protected:
  void SetUp() override {
    testing::ScratchDirTest::SetUp();
    host::Host().stat = FailingStat;
    host::Host().error_text = Words;
    IOResult();
    g_words_kept = false;
  }
  void TearDown() override {
    IOResult();
    testing::ScratchDirTest::TearDown();
  }
};

// The three ways a host call's code is taken: what is left pending, what the failure
// record says, and whether the host's words are left for a later record.
TEST_F(FrameTest, EachWayTakesTheCodeAsItSays) {
  const Frame frame{kFnOpen, "examining", "A.TXT"};
  const Frame answering{kFnOpen, "examining", "A.TXT", kFileNotFound};
  host::HostStat stat;
  const struct {
    const char* label;
    int code;
    int (*call)(const Frame&, host::HostStat*);
    int pending;
    bool words_left;
  } cases[] = {
      {"Call, a failure", kAccessDenied,
       [](const Frame& f, host::HostStat* s) { return Call<&host::HostCalls::stat>(f, "a", s); },
       kAccessDenied, false},
      {"Call, 0", 0,
       [](const Frame& f, host::HostStat* s) { return Call<&host::HostCalls::stat>(f, "a", s); }, 0,
       false},
      {"Pass", kAccessDenied,
       [](const Frame&, host::HostStat* s) { return Pass<&host::HostCalls::stat>("a", s); }, 0,
       true},
      {"PassOver", kAccessDenied,
       [](const Frame&, host::HostStat* s) { return PassOver<&host::HostCalls::stat>("a", s); }, 0,
       false},
  };
  for (const auto& c : cases) {
    g_code = c.code;
    EXPECT_EQ(c.call(frame, &stat), c.code) << c.label;
    EXPECT_EQ(IOResult(), c.pending) << c.label;
    if (c.pending != 0) {
      EXPECT_EQ(LastFailureText(), Recorded("examining A.TXT", c.pending, "the host's words"))
          << c.label;
    }
    EXPECT_EQ(g_words_kept, c.words_left) << c.label;
    g_words_kept = false;
  }
  // A code that answers the call's question is handed back, and nothing is recorded.
  g_code = kFileNotFound;
  EXPECT_EQ(Call<&host::HostCalls::stat>(answering, "a", &stat), kFileNotFound);
  EXPECT_EQ(IOResult(), 0);
  // A code that Pass handed up is recorded with the words the host kept for it.
  g_code = kPathNotFound;
  EXPECT_EQ(Pass<&host::HostCalls::stat>("a", &stat), kPathNotFound);
  EXPECT_EQ(RecordHostFailure(kPathNotFound, frame), kPathNotFound);
  EXPECT_EQ(IOResult(), kPathNotFound);
  EXPECT_EQ(LastFailureText(), Recorded("examining A.TXT", kPathNotFound, "the host's words"));
}

TEST_F(FrameTest, ARefusalIsRecordedWithItsOwnWordsOnly) {
  g_code = kAccessDenied;
  host::HostStat stat;
  Pass<&host::HostCalls::stat>("a", &stat);  // words the refusal must not take
  EXPECT_EQ(Refuse(kAccessDenied, {kFnRename, "renaming", "B.TXT"}, "the new name is taken"),
            kAccessDenied);
  EXPECT_EQ(IOResult(), kAccessDenied);
  EXPECT_EQ(LastFailureText(), Recorded("renaming B.TXT", kAccessDenied, "the new name is taken"));
  EXPECT_TRUE(g_words_kept);
  Refuse(kFileNotFound, {kFnDelete, "deleting", "C.TXT"});
  EXPECT_EQ(LastFailureText(), Recorded("deleting C.TXT", kFileNotFound));
}

}  // namespace
}  // namespace dos::internal
