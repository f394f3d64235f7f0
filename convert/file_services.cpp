#include "convert/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/new_file.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;

bool RefuseKernelCopy = false;

namespace {

constexpr std::uint32_t kCopyBuffer = 2048;

// How a copy ended: whole, short (the destination took fewer bytes),
// refused by the kernel (nothing copied), or failed (errno tells).
enum class CopyEnd : std::uint8_t { Whole, Short, Refused, Failed };

// The name and extension of a path: what follows its directory part.
std::string_view FileNameOf(std::string_view path) {
  return dos::SplitDirectory(path, dos::DirectoryEnd::AtBackslashOrColon).Name;
}

// The extension with its dot, at most 4 characters; empty when there is none.
std::string_view DottedExtOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot, 4);
}

// Copies the file open as in to out through the files' buffers, as far as
// out takes it; copied counts the bytes out took.
CopyEnd CopyBlocks(dos::File& in, dos::File& out, std::int64_t& copied) {
  char buffer[kCopyBuffer];
  std::uint32_t n = 0;
  std::uint32_t w = 0;
  do {
    n = dos::ReadBlock(in, buffer, kCopyBuffer);
    w = dos::WriteBlock(out, buffer, n);
    copied += w;
  } while (n != 0 && w == n);
  // The last blocks are still in the file's buffer: a short write there is
  // a short copy too.
  return w == n && dos::FlushBlocks(out) ? CopyEnd::Whole : CopyEnd::Short;
}

// Copies in to out inside the kernel (which may share the blocks, as cp
// --reflink=auto does); copied counts the bytes out took. Refused, with
// nothing copied, where the kernel cannot copy between these two files.
// The copy ends at the end of the file, or once the size the file was
// bound with is copied (the caller compares the size after the copy).
// Failed, with errno set, on any other error.
CopyEnd CopyByKernel(int in, int out, std::int64_t size, std::int64_t& copied) {
  if (RefuseKernelCopy) return CopyEnd::Refused;
  loff_t from = 0;
  loff_t to = 0;
  for (;;) {
    const ssize_t n = copy_file_range(in, &from, out, &to, std::size_t{1} << 30, 0);
    if (n > 0) {
      copied += n;
      if (copied >= size) return CopyEnd::Whole;
    } else if (n == 0) {
      return CopyEnd::Whole;
    } else if (errno == EINTR) {
    } else if (dos::IsOutOfRoom(errno)) {
      return CopyEnd::Short;
    } else if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                               errno == EOPNOTSUPP || errno == EBADF)) {
      return CopyEnd::Refused;
    } else {
      return CopyEnd::Failed;
    }
  }
}

}  // namespace

std::uint8_t CopyFile(std::string_view source, std::string_view destination) {
  if (source == destination) return kCopySameName;
  dos::BoundFile from;
  if (dos::BindDosPath(from, source) != dos::kOk) return kCopyNoSource;
  std::string to;
  if (dos::ResolvePath(destination, to) != dos::kOk) return kCopyNoDestination;
  const dos::OwnedFd directory(dos::OpenDirectory(dos::HostDirectoryOf(to)));
  if (directory.Value < 0) return kCopyNoDestination;
  return CopyBoundFile(from, directory.Value, std::string(dos::HostNameOf(to))).Code;
}

CopyReport CopyBoundFile(dos::BoundFile& source, int directory, const std::string& name,
                         BackupNames* known) {
  dos::NewFile out;
  const CopyReport made = MakeCopy(source, directory, name, out);
  if (made.Code != kCopied) return made;
  CopyReport named = NameCopy(out, name, known);
  named.Leftover = made.Leftover;
  return named;
}

CopyReport NameCopy(dos::NewFile& out, const std::string& name, BackupNames* known) {
  const bool named = dos::NameNewFile(out, name) == dos::kOk;
  const int error = errno;
  if (known != nullptr) NoteNewFile(*known, out, name, named);
  if (!named) return {kCopyNoDestination, error};
  return {kCopied, 0, out.Device, out.Inode};
}

CopyReport MakeCopy(dos::BoundFile& source, int directory, const std::string& name,
                    dos::NewFile& out) {
  // The kernel copies from the bound file's own descriptor at offsets of
  // its own, which leaves that descriptor's position alone; the buffered
  // copy reads through a file opened from it.
  dos::File in;
  // The caller has just found the bound name to hold the bound file (see
  // BackupFile); a binding already opened is copied from that open file.
  const bool shared = source.Opened.Value >= 0;
  if (!shared && dos::OpenBound(in, source, 1) != dos::kOk) return {kCopyNoSource, errno};
  const int from = shared ? source.Opened.Value : in.Fd;
  // An existing destination makes the naming fail (EEXIST).
  struct stat st {};
  std::int64_t copied = 0;
  if (dos::CreateNewFile(out, directory, name, 1, source.Mode) != dos::kOk) {
    const int error = errno;
    dos::Close(in);
    return {kCopyNoDestination, error};
  }
  const std::string leftover = out.Leftover;
  CopyEnd end = CopyByKernel(from, out.Out.Fd, source.Size, copied);
  if (end == CopyEnd::Failed) {
    const int error = errno;
    dos::DiscardNewFile(out);
    dos::Close(in);
    errno = error;
    platform::RunError(dos::kReadFault);
    return {kCopyShortWrite, error};
  }
  if (end == CopyEnd::Refused) {
    if (shared && dos::OpenBound(in, source, 1) != dos::kOk) {
      const int error = errno;
      dos::DiscardNewFile(out);
      return {kCopyNoSource, error};
    }
    end = CopyBlocks(in, out.Out, copied);
  }
  const bool complete = end == CopyEnd::Whole;
  // The source as it is now: the copy is of the bytes that were bound, or
  // none.
  const bool unchanged =
      fstat(from, &st) == 0 && copied == source.Size && dos::SameStatus(source, st);
  dos::Close(in);
  if (!complete || !unchanged) {
    dos::DiscardNewFile(out);
    return {complete ? kCopySourceChanged : kCopyShortWrite, 0, 0, 0, leftover};
  }
  dos::KeepAttributesOf(out, st);
  return {kCopied, 0, out.Device, out.Inode, leftover};
}

platform::String<8> NameOfPath(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  return platform::Str<8>(name.substr(0, name.find('.')));
}

platform::String<3> ExtOfPath(std::string_view path) {
  // A lone dot is the extension itself.
  const std::string_view ext = DottedExtOf(path);
  return platform::Str<3>(ext.size() <= 1 ? ext : ext.substr(1));
}

}  // namespace convert
