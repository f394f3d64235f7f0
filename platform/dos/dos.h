#pragma once
// The DOS services over the host file system. Drive C is the host root; its
// current directory is the process's working directory in DOS form; every
// other drive has no disk. Host names are shown by their DOS (8.3) names.
//
// Results: the operations whose failure callers expect (opens, creates,
// finds, the current directory, renames) return a DOS error number, 0 for
// success. Every other failure ends the program with the run-time error
// report (a record read short is 100, written short 101).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace platform::dos {

// DOS error numbers.
constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidDrive = 15;
constexpr int kNoMoreFiles = 18;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;

// Attribute bits.
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;

// ---- drives and directories ----

// The current (and default) drive: 3, drive C.
constexpr int kCurrentDrive = 3;

// The current directory of a drive (0 = default, 1 = A, 3 = C) in DOS form,
// "C:\DATA" or "C:\" (a trailing backslash only at a root). False when it
// cannot be read: a drive without a disk, a working directory that was
// removed or whose DOS form is longer than 64 characters.
bool GetCurrentDir(int drive, String<80>& dir);

// Resolves a DOS path (absolute, relative to its drive's current directory,
// with "." and "..") to a host path, component by component against the
// DOS names. An unmatched last component names a host entry of that name in
// the case given, for a file being created. Returns a DOS error number.
int ResolvePath(std::string_view dosPath, std::string& hostPath);

// ---- find-first and find-next ----

struct FindState;  // the directory's entries in DOS order and the position

struct SearchRec {
  std::uint8_t Attr = 0;
  std::uint32_t Time = 0;  // packed DOS date (high 16 bits) and time
  std::int32_t Size = 0;
  String<12> Name;  // DOS name, "NAME.EXT"
  std::shared_ptr<FindState> State;
};

// Searches the directory of pathMask ("C:\DATA\*.HHG") for entries that the
// mask and the search attribute admit; the first one goes into rec. The DOS
// interface takes at most 79 characters of the search text. Returns 0, or 2,
// 3, 15 or 18 when nothing is found.
int FindFirst(std::string_view pathMask, std::uint8_t searchAttr, SearchRec& rec);
// The next entry of the same search; 18 when there is none.
int FindNext(SearchRec& rec);

// The DOS mask match: both split into an 8-character base and a
// 3-character extension, "*" fills the rest of its part with "?", "?"
// matches any character or the padding, letters without regard to case.
bool MatchMask(std::string_view name, std::string_view mask);

// The search attribute rules: normal files always; hidden, system and
// directory entries only when their bits are in the search attribute.
bool AttrAdmitted(std::uint8_t entryAttr, std::uint8_t searchAttr);

// ---- names, attributes and times ----

// True when the upper-cased name is a valid 8.3 DOS name.
bool IsValid83(std::string_view name);

struct DosName {
  std::string Host;  // the host entry's name
  std::string Dos;   // its DOS name
};

// The DOS names of one directory's host entries (the names without "." and
// ".."): valid 8.3 names in upper case, the others and the later of two
// equal upper-case forms a generated alias NAME~N.EXT, given in the byte
// order of the host names. The result is sorted by DOS name.
std::vector<DosName> DosNamesOf(std::vector<std::string> hostNames);

// Packs a host time (seconds since the epoch) as a local DOS date and time,
// clamped to 1 January 1980 0:00:00 .. 31 December 2107 23:59:58.
std::uint32_t PackTime(std::int64_t hostSeconds);

// ---- files ----

struct FileBuffer;

struct File {
  int Fd = -1;
  std::uint32_t RecordSize = 1;
  std::string HostPath;
  std::shared_ptr<FileBuffer> Buffer;  // reads and writes go through it
};

bool IsOpen(const File& f);

// Opens an existing file for reading and writing, as a file of records of
// the given size. A read-only file, a directory, a device or pipe, or a file
// of 2 GiB or more fails (5). Returns a DOS error number.
int OpenExisting(File& f, std::string_view name, std::uint32_t recordSize);

// Creates a file, or truncates an existing one, for writing records of the
// given size. Returns a DOS error number.
int CreateFile(File& f, std::string_view name, std::uint32_t recordSize);

// Reads one record; a record read short is run-time error 100.
void ReadRecord(File& f, void* record);
// Writes one record; a record written short is run-time error 101.
void WriteRecord(File& f, const void* record);

// Reads up to count bytes; returns how many were read (0 at the end).
std::uint32_t ReadBlock(File& f, void* buffer, std::uint32_t count);
// Writes up to count bytes; returns how many the file took (fewer when the
// disk is full or a size limit is reached).
std::uint32_t WriteBlock(File& f, const void* buffer, std::uint32_t count);

// The size in whole records.
std::int32_t FileSize(File& f);
bool Eof(File& f);
// Writes out the buffer and asks the host to put the data on disk.
void Flush(File& f);
void Close(File& f);

// Host services beside the DOS ones, for the safe rewrite of a file.
bool Exists(std::string_view name);
int RenameFile(std::string_view from, std::string_view to);
int EraseFile(std::string_view name);

}  // namespace platform::dos
