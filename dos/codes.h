// The DOS error codes, the date and DOS's letter case as the services speak them: those of
// the host's table (host/host_codes.h), which every host call returns too.
#pragma once

#include "host/host_codes.h"

namespace dos {

using host::kAccessDenied;
using host::kCtrlBreakCode;
using host::kDeviceErrorBase;
using host::kDiskWriteError;
using host::kDriveNotReady;
using host::kFileNotFound;
using host::kFileNotOpen;
using host::kFileNotOpenForInput;
using host::kFileNotOpenForOutput;
using host::kGeneralFailure;
using host::kHeapOverflow;
using host::kInvalidFunction;
using host::kLockViolation;
using host::kNoMoreFiles;
using host::kPathNotFound;
using host::kReadFault;
using host::kTooManyOpenFiles;
using host::kWriteFault;
using host::kWriteProtected;

using host::Date;
using host::UpperAsciiChar;

}  // namespace dos
