#include "convert/file_services.h"

#include <sys/stat.h>

#include "platform/dos/dos.h"

namespace convert {
namespace dos = platform::dos;

namespace {

constexpr std::uint32_t kCopyBuffer = 2048;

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

bool Exists(const std::string& hostPath) {
  struct stat st {};
  return lstat(hostPath.c_str(), &st) == 0;
}

}  // namespace

std::uint8_t CopyFile(std::string_view source, std::string_view destination) {
  if (source == destination) return kCopySameName;
  dos::BoundFile from;
  if (dos::BindDosPath(from, source) != dos::kOk) return kCopyNoSource;
  std::string to;
  if (dos::ResolvePath(destination, to) != dos::kOk) to.clear();  // cannot be created
  return CopyBoundFile(from, to);
}

std::uint8_t CopyBoundFile(const dos::BoundFile& source, const std::string& destination) {
  dos::File in;
  if (dos::OpenBound(in, source, 1) != dos::kOk) return kCopyNoSource;
  dos::NewFile out;
  if (destination.empty() || Exists(destination) ||
      dos::CreateNewFile(out, dos::HostDirectoryOf(destination), destination, 1) != dos::kOk) {
    dos::Close(in);
    return kCopyNoDestination;
  }
  char buffer[kCopyBuffer];
  std::uint32_t n = 0;
  std::uint32_t w = 0;
  do {
    n = dos::ReadBlock(in, buffer, kCopyBuffer);
    w = dos::WriteBlock(out.Out, buffer, n);
  } while (n != 0 && w == n);
  // The last blocks are still in the file's buffer: a short write there is
  // a short copy too.
  const bool complete = w == n && dos::FlushBlocks(out.Out);
  dos::Close(in);
  if (!complete) {
    dos::DiscardNewFile(out);
    return kCopyShortWrite;
  }
  return dos::NameNewFile(out, destination) == dos::kOk ? kCopied : kCopyNoDestination;
}

std::int32_t FileSizeOf(std::string_view name) {
  dos::File f;
  if (dos::OpenExisting(f, name, 1) != dos::kOk) return -1;
  const std::int32_t size = dos::FileSize(f);
  dos::Close(f);
  return size;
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
