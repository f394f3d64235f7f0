#pragma once
// The utility module: copying a file, and the name and extension parts of a
// DOS path.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/backup_names.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/new_file.h"
#include "platform/strings.h"

namespace convert {

// CopyFile results.
constexpr std::uint8_t kCopied = 0;
constexpr std::uint8_t kCopySameName = 1;       // the names are equal as strings
constexpr std::uint8_t kCopyNoSource = 2;       // the source fails to open
constexpr std::uint8_t kCopyNoDestination = 3;  // cannot be created, or exists already
constexpr std::uint8_t kCopyShortWrite = 4;     // the destination took fewer bytes
constexpr std::uint8_t kCopySourceChanged = 5;  // the source changed since it was bound

// Test hook: when set, copies are made as where the kernel refuses to copy
// between the two files.
extern bool RefuseKernelCopy;

// What BackupFile came to beside the copy's results.
constexpr std::uint8_t kBackupNoFreeName = 6;  // NAME.$HG and all nine kept names are taken
constexpr std::uint8_t kBackupNotTried = 7;
constexpr std::uint8_t kBackupLocked = 8;  // the directory's lock was not had

// What a copy came to: its result and, for a failure, the host's reason
// (errno; 0 when there is none, as for a short copy).
struct CopyReport {
  std::uint8_t Code = kCopied;
  int Error = 0;
  dev_t Device = 0;  // the copy made, when known
  ino_t Inode = 0;
  std::string Leftover{};  // a half-made file found where the copy was made (NewFile)
};

// Copies source to a new destination, inside the kernel where it can
// (copy_file_range), otherwise through a 2048-byte buffer between the two
// files' own buffers. The destination is made without a name and named only
// once complete and on disk, so it exists whole or not at all, also when the
// program is stopped in the middle; an existing destination (another name
// of the source, a symbolic link) is never opened or replaced: 3.
std::uint8_t CopyFile(std::string_view source, std::string_view destination);
// The same from a bound file to a new entry name of the directory open as
// directory, made as private as the source (KeepAttributesOf). The copy
// holds exactly the bytes the source held when it was bound: when its size
// or last write differs by the end of the copy, there is no copy (5).
// The naming is noted in known, when given.
CopyReport CopyBoundFile(platform::dos::BoundFile& source, int directory, const std::string& name,
                         BackupNames* known = nullptr);

// The copy of CopyBoundFile made in out (its Deferred kept) and left
// unnamed; name is only the hint for a hidden name. kCopied when it is
// whole.
CopyReport MakeCopy(platform::dos::BoundFile& source, int directory, const std::string& name,
                    platform::dos::NewFile& out);
// Names the whole copy MakeCopy made in out; the naming is noted in known,
// when given.
CopyReport NameCopy(platform::dos::NewFile& out, const std::string& name, BackupNames* known);

// The name part of a path: after the last "\" or ":", up to the first ".",
// at most 8 characters.
platform::String<8> NameOfPath(std::string_view path);
// The extension without its dot (at most 3 characters); "" when there is
// none, and "." itself when the extension is only the dot.
platform::String<3> ExtOfPath(std::string_view path);

}  // namespace convert
