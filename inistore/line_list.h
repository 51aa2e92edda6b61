// The store's list of lines: an ordered list of owned short texts, addressed by position.
#pragma once

#include <cstddef>
#include <string_view>

namespace inistore {

// The most lines the list holds.
inline constexpr std::size_t kMaxIniLines = 16380;

// The run-time errors of the list: a position outside it, and a line beyond its limit.
inline constexpr int kListIndexError = 213;
inline constexpr int kListFull = 214;

// An ordered list of lines of 0 to 255 characters (longer texts are cut to 255).
//
// Memory is spent sparingly: each line lives in an allocation of exactly its length plus a
// one-byte length count, and the array of slots starts with room for one line and grows by
// exactly one slot whenever an appended or inserted line finds it full (removing lines
// keeps the slots). The slot array is enlarged in place by the allocator where it can be,
// so the growth does not copy the whole array at every line.
//
// Nothing here throws. Memory that runs out ends the run with run-time error 203, a line
// beyond kMaxIniLines with 214, and a position outside the list with 213. Each of them is
// raised before the list is changed, so the exit hooks that run then see a whole list.
//
// A moved-from list is empty and has no slots; it may be destroyed or assigned to.
class LineList {
 public:
  // An empty list with room for one line.
  LineList();
  ~LineList();
  LineList(LineList&& other) noexcept;
  LineList& operator=(LineList&& other) noexcept;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  std::size_t Count() const { return count_; }
  // Slots allocated: Count() plus the slots that removals left free.
  std::size_t Capacity() const { return capacity_; }

  // The line at `pos` (below Count()); valid until that line is replaced or removed.
  // Inline, as the store's scans call it for every line they pass.
  std::string_view Line(std::size_t pos) const {
    CheckIndex(pos, count_);
    const unsigned char* line = slots_[pos];
    return {reinterpret_cast<const char*>(line + 1), line[0]};
  }
  // The first character of the line at `pos`, or NUL for an empty line.
  char FirstChar(std::size_t pos) const {
    CheckIndex(pos, count_);
    const unsigned char* line = slots_[pos];
    return line[0] == 0 ? '\0' : static_cast<char>(line[1]);
  }
  // Whether the line at `pos` is a section header: it begins with "[".
  bool IsSectionHeader(std::size_t pos) const { return FirstChar(pos) == '['; }

  // Adds `text` at the end.
  void Append(std::string_view text);
  // Puts `text` at `pos` (0 to Count()); the lines from `pos` on move up one position.
  void Insert(std::size_t pos, std::string_view text);
  // Frees the line at `pos` and puts `text` in its place.
  void Replace(std::size_t pos, std::string_view text);
  // Frees the `n` lines from `pos` on; the lines after them move down.
  void Remove(std::size_t pos, std::size_t n = 1);

 private:
  void CheckIndex(std::size_t pos, std::size_t limit) const {
    if (pos >= limit) IndexError();
  }
  [[noreturn]] static void IndexError();
  void MakeRoom();
  void Release();

  unsigned char** slots_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace inistore
