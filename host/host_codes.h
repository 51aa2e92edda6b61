// The codes and types that the host table and the DOS services both speak: the DOS error
// codes a host call returns, the date, and DOS's letter case. The DOS services re-export
// them (dos/dos.h); the backends need nothing else of the layer above.
#pragma once

namespace host {

// ---- Error codes ---------------------------------------------------------------------

inline constexpr int kInvalidFunction = 1;  // the host cannot do it here (a lock on NFS)
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kLockViolation = 33;    // another process holds the lock
inline constexpr int kDiskWriteError = 101;  // disk full, or a short write
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;
inline constexpr int kDeviceErrorBase = 150;  // 150 + the device's error number, 0 to 12
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kWriteFault = 160;
inline constexpr int kReadFault = 161;
inline constexpr int kGeneralFailure = 162;
inline constexpr int kHeapOverflow = 203;
inline constexpr int kCtrlBreakCode = 255;  // exit code of a run ended by Ctrl-C/Ctrl-Break

// ---- The date ------------------------------------------------------------------------

struct Date {
  int year = 0;   // 1980 to 2099
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// ---- Letter case ---------------------------------------------------------------------

// Letter case as DOS folds it: a to z turned into A to Z; every other byte, national
// letters included, stays.
inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace host
