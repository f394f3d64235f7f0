#pragma once
// DOS error numbers and how host (errno) failures map onto them.
namespace platform::dos {

constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidDrive = 15;
constexpr int kSharingViolation = 32;  // another program changed the file in use
constexpr int kNotSameDevice = 17;
constexpr int kNoMoreFiles = 18;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kFileExists = 80;

// The run-time error for an operation on a file that is not open.
constexpr int kFileNotOpen = 103;

// The DOS error for a host failure to open, create, rename or erase a file:
// 2, 3, 4, 5, 17 or 80 (anything else unexpected is 5).
int OpenError(int hostErrno);

// True when the host refused a write for want of room (a full disk, a quota,
// a file-size limit): a record written short.
bool IsOutOfRoom(int hostErrno);

}  // namespace platform::dos
