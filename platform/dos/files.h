#pragma once
// Files of fixed-size records over host files. Records and blocks go
// through one buffer per file, so reading or writing a record costs no
// system call. The opens report their failures as DOS error numbers; every
// other failure is the run-time error: 100 for a record read short, 101 for
// a record written short (a full disk, a file-size limit), otherwise the DOS
// error number (29 write fault, 30 read fault).
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform::dos {

struct FileBuffer;
struct FreeBuffer {
  void operator()(FileBuffer* buffer) const;
};

// A host descriptor owned by one holder: it moves but is never copied, is
// closed when its holder ends or takes another, and a descriptor moved from
// is -1. Release gives the descriptor up unclosed, for a caller that must
// see how its close went.
struct OwnedFd {
  int Value = -1;
  OwnedFd() = default;
  explicit OwnedFd(int fd) : Value(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : Value(std::exchange(other.Value, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.Value, -1));
    return *this;
  }
  ~OwnedFd() { Reset(); }
  int Release() { return std::exchange(Value, -1); }
  void Reset(int fd = -1);
};

// A file moves and is never copied; the file moved from is left closed.
struct File {
  int Fd = -1;    // the descriptor read and written
  OwnedFd Owned;  // Fd when the file owns it; -1 while it only uses the descriptor
                  // of an owner that outlives it (an open binding)
  std::uint32_t RecordSize = 1;
  std::string HostPath;
  std::unique_ptr<FileBuffer, FreeBuffer> Buffer;  // reads and writes go through it
  std::int64_t OpenedSize = -1;  // the size found when it was opened, until written; -1: unknown

  File() = default;
  File(File&& other) noexcept { *this = std::move(other); }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Owned = std::move(other.Owned);
      Fd = std::exchange(other.Fd, -1);
      RecordSize = other.RecordSize;
      HostPath = std::move(other.HostPath);
      Buffer = std::move(other.Buffer);
      OpenedSize = other.OpenedSize;
    }
    return *this;
  }
};

bool IsOpen(const File& f);

// Opens an existing host file for reading and writing, as a file of
// records of the given size (0 counts as 1), by its entry name in the
// directory open as dirFd (or AT_FDCWD); a symbolic link there is not
// followed (5). A read-only file (for every user, the superuser included),
// a directory, a device or pipe (never opened), or a file of 2 GiB or more
// fails (5). An open f is closed first. Returns a DOS error number; opened
// gets the status of the file opened.
int OpenExistingAt(File& f, int dirFd, const std::string& name, std::uint32_t recordSize,
                   struct stat& opened);
// The same for the entry name of the directory open as dirFd that the
// caller has just found to be a regular file with write bits: opened
// without looking it up first, and refused (5) when the file opened is not
// such a file.
int OpenFoundAt(File& f, int dirFd, const std::string& name, std::uint32_t recordSize,
                struct stat& opened);
// Ignores SIGXFSZ (see WriteRecord) once for the rest of the program, which
// never sets it otherwise: files opened later do not set it again.
void IgnoreSizeLimitSignalForGood();
// Takes over an open descriptor of a regular file as a file of records.
void AttachFile(File& f, int fd, const std::string& hostPath, std::uint32_t recordSize);

// Reads one record; a record read short is run-time error 100.
void ReadRecord(File& f, void* record);
// Writes one record; a record written short is run-time error 101.
void WriteRecord(File& f, const void* record);

// Reads up to count bytes; returns how many were read (0 at the end).
std::uint32_t ReadBlock(File& f, void* buffer, std::uint32_t count);
// Writes up to count bytes through the buffer; returns how many the file
// took or holds for writing, fewer when writing the buffer out finds the
// disk full or a size limit reached (the bytes that did not fit are dropped).
std::uint32_t WriteBlock(File& f, const void* buffer, std::uint32_t count);
// Writes out the blocks still in the buffer; false when the file did not
// take all of them (dropped, as with WriteBlock).
bool FlushBlocks(File& f);
// Writes out what the file's buffer holds and gives the buffer back; the
// file stays open, without a buffer, for its descriptor only (it may still
// be flushed or closed). False when it was written short.
bool ReleaseBuffer(File& f);

// The size in whole records.
std::int32_t FileSize(File& f);
// The size in bytes (as found when the file was opened, while nothing has
// been written to it).
std::int64_t ByteSize(File& f);
// Goes back to the first byte; what the buffer holds from there is not read
// again.
void Rewind(File& f);
// True when the position is at (or past) the end of the file.
bool Eof(File& f);
// Writes out the buffer and asks the host to put the data on disk.
void Flush(File& f);
// Writes out the buffer and closes the file; a closed file is left alone.
void Close(File& f);

}  // namespace platform::dos
