// Texts of the DOS error codes, for the diagnostic that people read on stderr.
#include "dos/dos.h"

namespace dos {
namespace {

// Fixed storage: the texts are looked up while a run ends, perhaps for want of memory.
struct RegisteredText {
  // 0 marks a free slot. Slots fill from the front and none is freed, so the used ones stay
  // together.
  int code = 0;
  // A view, not a copy: the characters must outlive the table, as those of a string literal do.
  std::string_view text;
};
RegisteredText g_registered[8];

}  // namespace

// Since no gap precedes a used slot, a repeated code meets its own entry before a free one and
// replaces the text. A ninth distinct code finds no slot and is dropped.
void RegisterErrorText(int code, std::string_view text) {
  for (RegisteredText& entry : g_registered) {
    if (entry.code == 0 || entry.code == code) {
      entry = RegisteredText{code, text};
      return;
    }
  }
}

// Registered texts are searched before the built-in ones, so registering a code that the switch
// knows overrides its text.
std::string_view ErrorText(int code) {
  for (const RegisteredText& entry : g_registered) {
    // Free slots hold code 0; without the second test a lookup of 0 would return a free slot's
    // text, not "error".
    if (entry.code == code && code != 0) return entry.text;
  }
  switch (code) {
    case kInvalidFunction:
      return "invalid function";
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kNoMoreFiles:
      return "no more files";
    case kLockViolation:
      return "lock violation";
    case kDiskWriteError:
      return "disk write error, disk full";
    case kFileNotOpen:
      return "file not open";
    case kFileNotOpenForInput:
      return "file not open for input";
    case kFileNotOpenForOutput:
      return "file not open for output";
    case kWriteProtected:
      return "disk is write-protected";
    case 151:
      return "unknown unit";
    case kDriveNotReady:
      return "drive not ready";
    case 153:
      return "unknown command";
    case 154:
      return "CRC error in data";
    case 155:
      return "bad drive request structure length";
    case 156:
      return "disk seek error";
    case 157:
      return "unknown media type";
    case 158:
      return "sector not found";
    case 159:
      return "printer out of paper";
    case kWriteFault:
      return "device write fault";
    case kReadFault:
      return "device read fault";
    case kGeneralFailure:
      return "hardware failure";
    case kHeapOverflow:
      return "out of memory";
    default:
      return "error";
  }
}

}  // namespace dos
