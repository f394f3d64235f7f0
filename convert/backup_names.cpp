#include "convert/backup_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/errors.h"
#include "platform/dos/host_path.h"
#include "platform/dos/new_file.h"
#include "platform/strings.h"

namespace convert {
namespace dos = platform::dos;
namespace {

// The key of a backup name in the memory: NAME.$H in upper case.
std::string StemOf(std::string_view name) {
  return platform::UpCased(name.substr(0, name.size() - 1));
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when st is of the directory the memory is of.
bool OfDirectory(const BackupNames& known, const struct stat& st) {
  return st.st_dev == known.Device && st.st_ino == known.Inode;
}

// True when the memory is valid for the directory of status st.
bool Shows(const BackupNames& known, const struct stat& st) {
  return known.Valid && OfDirectory(known, st) && SameTime(st.st_mtim, known.Modified) &&
         SameTime(st.st_ctim, known.Changed) && st.st_size == known.Size;
}

void NoteStatus(BackupNames& known, const struct stat& st) {
  known.Device = st.st_dev;
  known.Inode = st.st_ino;
  known.Modified = st.st_mtim;
  known.Changed = st.st_ctim;
  known.Size = st.st_size;
}

void Forget(BackupNames& known, std::string_view name) {
  const auto [from, to] = known.Names.equal_range(StemOf(name));
  for (auto it = from; it != to; ++it) {
    if (it->second == name) {
      known.Names.erase(it);
      return;
    }
  }
}

// A change the owner made, between the directory's status before and
// after it: removed went, added came (either may be empty).
void NoteChange(BackupNames& known, const struct stat& before, const struct stat& after,
                std::string_view removed, std::string_view added) {
  // A change in another directory says nothing of this one.
  if (!OfDirectory(known, before)) return;
  if (!Shows(known, before)) {
    known.Valid = false;
    return;
  }
  if (!removed.empty() && IsBackupName(removed)) Forget(known, removed);
  if (!added.empty() && IsBackupName(added)) {
    Forget(known, added);
    known.Names.emplace(StemOf(added), std::string(added));
  }
  NoteStatus(known, after);
}

// Reads the directory's backup names into the memory; false when it
// cannot be read (the memory is then not valid).
bool ReadNames(BackupNames& known, int directory) {
  known.Valid = false;
  known.Names.clear();
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  // The status before the reading: a change while it reads is seen next time.
  NoteStatus(known, st);
  alignas(8) char buffer[32768];
  ssize_t got = 0;
  while ((got = getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (IsBackupName(entry->d_name)) known.Names.emplace(StemOf(entry->d_name), entry->d_name);
    }
  }
  close(fd);
  known.Valid = got == 0;
  return known.Valid;
}

// The entries for names from the memory: the name itself where it exists,
// otherwise another of its letter case.
std::vector<std::string> Match(const BackupNames& known, const std::vector<std::string>& names) {
  std::vector<std::string> found(names.size());
  // Names alike but for their last letter share the key: it is made and
  // looked up once for them.
  std::string_view keyed;
  auto range = std::make_pair(known.Names.end(), known.Names.end());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (name.empty()) continue;
    const std::string_view allButLast = name.substr(0, name.size() - 1);
    if (keyed.size() != name.size() || keyed.substr(0, allButLast.size()) != allButLast) {
      range = known.Names.equal_range(StemOf(name));
      keyed = name;
    }
    const char last = platform::UpCase(name.back());
    for (auto it = range.first; it != range.second && found[i] != names[i]; ++it) {
      if (platform::UpCase(it->second.back()) == last) found[i] = it->second;
    }
  }
  return found;
}

}  // namespace

std::string BackupPathFor(std::string_view path) {
  const std::string_view name = dos::HostNameOf(path);
  const std::size_t dot = name.rfind('.');
  const std::size_t keep =
      dot == std::string_view::npos || dot == 0 ? path.size() : path.size() - name.size() + dot;
  return std::string(path.substr(0, keep)) + ".$HG";
}

bool IsBackupName(std::string_view name) {
  if (name.size() < 4 || !platform::SameUpCase(name.substr(name.size() - 4, 3), ".$H")) {
    return false;
  }
  const char last = name.back();
  return last == 'G' || last == 'g' || (last >= '1' && last <= '9');
}

std::vector<std::string> BackupNamesOf(std::string_view backupName) {
  std::vector<std::string> names(10, std::string(backupName));
  for (std::size_t i = 1; i < names.size(); ++i) {
    names[i].back() = static_cast<char>('0' + i);  // the G of .$HG
  }
  return names;
}

std::vector<std::string> FindBackupEntries(BackupNames& known, int directory,
                                           const std::vector<std::string>& names) {
  struct stat st {};
  if (fstat(directory, &st) == 0 && Shows(known, st)) return Match(known, names);
  if (ReadNames(known, directory)) return Match(known, names);
  // A directory that cannot be read: only the names as they are.
  std::vector<std::string> found(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (fstatat(directory, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) found[i] = names[i];
  }
  return found;
}

void NoteNewFile(BackupNames& known, const dos::NewFile& n, std::string_view added, bool made) {
  if (!n.Changed) return;
  if (!made) {
    if (OfDirectory(known, n.DirectoryBefore)) known.Valid = false;
    return;
  }
  NoteChange(known, n.DirectoryBefore, n.DirectoryAfter, "", added);
}

std::string FreeBackupName(BackupNames& known, int directory, const std::string& name,
                           const dos::BoundFile& chosen) {
  const std::vector<std::string> names = BackupNamesOf(name);
  const std::vector<std::string> found = FindBackupEntries(known, directory, names);
  if (found[0].empty()) return name;
  struct stat st {};
  const bool chosenFile = fstatat(directory, found[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          dos::IsFileOf(chosen, st);
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (!found[i].empty()) continue;
    if (chosenFile) return names[i];
    struct stat before {};
    struct stat after {};
    fstat(directory, &before);
    const int code = dos::RenameExclusiveAt(directory, found[0], names[i]);
    fstat(directory, &after);
    if (code == dos::kOk) {
      NoteChange(known, before, after, found[0], names[i]);
      return name;
    }
    known.Valid = false;  // what the failed rename left is read again
    if (code != dos::kFileExists) return {};
  }
  return {};
}

}  // namespace convert
