// The list of lines with its memory: the only place in the store that allocates by hand.
//
// The slots are plain pointers in a block of the C allocator so that growing by one slot
// can use realloc, which extends the block in place or moves it with one copy; lines are
// blocks of a length byte and their characters.
#include "inistore/line_list.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "dos/dos.h"

namespace inistore {
namespace {

[[noreturn]] void OutOfMemory() {
  dos::RunError(dos::kHeapOverflow, "storing a configuration line");
}

unsigned char* NewLine(std::string_view text) {
  const std::size_t length = text.size() < dos::kMaxText ? text.size() : dos::kMaxText;
  auto* line = static_cast<unsigned char*>(std::malloc(length + 1));
  if (line == nullptr) OutOfMemory();
  line[0] = static_cast<unsigned char>(length);
  if (length > 0) std::memcpy(line + 1, text.data(), length);
  return line;
}

}  // namespace

LineList::LineList() {
  slots_ = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*)));
  if (slots_ == nullptr) OutOfMemory();
  capacity_ = 1;
}

LineList::~LineList() { Release(); }

LineList::LineList(LineList&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this != &other) {
    Release();
    slots_ = std::exchange(other.slots_, nullptr);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void LineList::Release() {
  for (std::size_t i = 0; i < count_; ++i) std::free(slots_[i]);
  std::free(slots_);
  slots_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void LineList::IndexError() { dos::RunError(kListIndexError, "addressing a configuration line"); }

// Grows the slot array by exactly one slot when it is full.
void LineList::MakeRoom() {
  if (count_ >= kMaxIniLines) {
    dos::RunError(kListFull, "adding a configuration line");
  }
  if (count_ < capacity_) return;
  void* grown = std::realloc(slots_, (capacity_ + 1) * sizeof(unsigned char*));
  if (grown == nullptr) OutOfMemory();  // the old block is still whole
  slots_ = static_cast<unsigned char**>(grown);
  ++capacity_;
}

void LineList::Append(std::string_view text) { Insert(count_, text); }

void LineList::Insert(std::size_t pos, std::string_view text) {
  CheckIndex(pos, count_ + 1);
  MakeRoom();
  unsigned char* line = NewLine(text);
  std::memmove(slots_ + pos + 1, slots_ + pos, (count_ - pos) * sizeof(unsigned char*));
  slots_[pos] = line;
  ++count_;
}

void LineList::Replace(std::size_t pos, std::string_view text) {
  CheckIndex(pos, count_);
  unsigned char* line = NewLine(text);
  std::free(slots_[pos]);
  slots_[pos] = line;
}

void LineList::Remove(std::size_t pos, std::size_t n) {
  if (n == 0) return;
  CheckIndex(pos, count_);
  CheckIndex(pos + n - 1, count_);
  for (std::size_t i = pos; i < pos + n; ++i) std::free(slots_[i]);
  std::memmove(slots_ + pos, slots_ + pos + n, (count_ - pos - n) * sizeof(unsigned char*));
  count_ -= n;
}

}  // namespace inistore
