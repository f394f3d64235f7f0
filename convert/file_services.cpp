#include "convert/file_services.h"

#include <string>

#include "kit/speaker.h"
#include "platform/dos/dos.h"
#include "platform/dos/replace.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;

namespace {

constexpr std::uint32_t kCopyBuffer = 2048;

// The destination of the copy in progress, erased if the program stops
// before the copy is complete.
std::string copyDestination;

void EraseHalfCopy() { dos::EraseFile(copyDestination); }

// The name and extension of a path: what follows its directory part.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension with its dot, at most 4 characters; empty when there is none.
std::string_view DottedExtOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot, 4);
}

}  // namespace

std::uint8_t CopyFile(std::string_view source, std::string_view destination) {
  if (source == destination) return kCopySameName;
  dos::File in;
  if (dos::OpenExisting(in, source, 1) != dos::kOk) return kCopyNoSource;
  dos::File out;
  // Another name of the source (letters in another case, a path through
  // other directories) must not be created anew: that would empty the source.
  if (dos::IsSameFile(in, destination) || dos::CreateFile(out, destination, 1) != dos::kOk) {
    dos::Close(in);
    return kCopyNoDestination;
  }
  copyDestination.assign(destination);
  platform::AddExitHook(EraseHalfCopy);
  char buffer[kCopyBuffer];
  std::uint32_t n = 0;
  std::uint32_t w = 0;
  do {
    n = dos::ReadBlock(in, buffer, kCopyBuffer);
    w = dos::WriteBlock(out, buffer, n);
  } while (n != 0 && w == n);
  // The last blocks are still in the file's buffer: a short write there is
  // a short copy too.
  const bool complete = w == n && dos::FlushBlocks(out);
  dos::Close(in);
  dos::Close(out);
  platform::RemoveExitHook(EraseHalfCopy);
  if (!complete) {
    dos::EraseFile(destination);
    return kCopyShortWrite;
  }
  return kCopied;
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

void AlertBeep() {
  kit::Sound(800, 150);
  kit::Sound(600, 100);
}

}  // namespace convert
