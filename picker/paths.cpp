#include "picker/paths.h"

#include <string_view>

#include "platform/dos/dos.h"

namespace picker {
namespace {

namespace dos = platform::dos;
using platform::Append;
using platform::Assign;
using platform::View;

// The current directory of the drive a letter names (A is 1), with a
// backslash; a drive whose current directory cannot be read gives its root.
String<80> CurrentDirOfDrive(char letter) {
  const char drive = platform::UpCase(letter);
  String<80> dir;
  if (dos::GetCurrentDir(drive - 'A' + 1, dir)) return AddBackslash(dir);
  Assign(dir, std::string_view(&drive, 1));
  Append(dir, ":\\");
  return dir;
}

}  // namespace

String<80> AddBackslash(const String<80>& path) {
  String<80> result = path;
  if (platform::LastChar(path) != '\\') Append(result, '\\');
  return result;
}

String<80> RemoveBackslash(const String<80>& path) {
  String<80> result = path;
  if (platform::LastChar(path) == '\\') --result.Len;
  return result;
}

String<80> ParentDir(const String<80>& path) {
  const String<80> trimmed = RemoveBackslash(path);
  return platform::Str<80>(
      dos::SplitDirectory(View(trimmed), dos::DirectoryEnd::AtBackslash).Directory);
}

String<80> SubdirPath(const PickerState& st, const String<80>& name) {
  String<80> path = st.Directory;
  Append(path, View(name));
  return AddBackslash(path);
}

void SplitPathMask(PickerState& st) {
  const std::string_view arg = View(st.PathArg);
  // b and c: the 1-based places of the last backslash and the first colon, 0 when absent.
  const std::size_t b = dos::SplitDirectory(arg, dos::DirectoryEnd::AtBackslash).Directory.size();
  const std::size_t colon = arg.find(':');
  const std::size_t c = colon == std::string_view::npos ? 0 : colon + 1;

  if (b == 0 && c == 0) {
    st.NameMask = st.PathArg;
    st.Directory = AddBackslash(st.StartDir);
  } else if (b == arg.size()) {
    Assign(st.NameMask, "*.*");
    st.Directory = st.PathArg;
  } else if (b == 0 && c == 2) {
    Assign(st.NameMask, arg.substr(2));
    st.Directory = CurrentDirOfDrive(arg[0]);
  } else {
    Assign(st.NameMask, arg.substr(b, 12));
    Assign(st.Directory, arg.substr(0, b));
  }
}

}  // namespace picker
