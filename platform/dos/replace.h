#pragma once
// The safe rewrite of a file, a host service beside the DOS ones. The new
// contents go to a hidden file in the same directory, named after the file
// (".NAME.$$$": a leading dot hides it from every listing, and the next
// rewrite of a file of that name reuses it, so nothing piles up). Once
// complete and on disk it replaces the file in one rename and keeps the
// file's permission bits. If the program ends before that (a run-time
// error, Ctrl-Break, a signal), the hidden file is erased and the file is
// as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace platform::dos {

// The DOS path of the hidden file for a rewrite of name: its directory
// part, ".", its name part and ".$$$"; where that would grow past the 79
// characters that DOS takes, the directory part and ".$$$" alone.
std::string ReplacementName(std::string_view name);

// Creates (or truncates) the hidden file for a rewrite of name, for writing
// records of the given size, with name's permission bits. Returns a DOS
// error number.
int CreateReplacement(File& f, std::string_view name, std::uint32_t recordSize);

// Puts the hidden file on disk, closes it and renames it over name (over
// the file a symbolic link leads to, so the link stays). Returns a DOS error
// number; on failure the hidden file is erased.
int CommitReplacement(File& f, std::string_view name);

// True when name is another name of the file open as f.
bool IsSameFile(const File& f, std::string_view name);

}  // namespace platform::dos
