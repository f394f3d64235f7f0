#include "platform/dos/find.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_dir.h"
#include "platform/dos/mask.h"
#include "platform/dos/names.h"
#include "platform/dos/paths.h"
#include "platform/dos/times.h"

namespace platform::dos {

struct FoundEntry {
  DosKey Name;
  std::uint8_t Attr = 0;
  std::uint32_t Time = 0;
  std::int32_t Size = 0;
};

struct FindState {
  std::vector<FoundEntry> Found;
  std::size_t Next = 0;
};

void EndSearch::operator()(FindState* state) const { delete state; }

namespace {

// Files written together share their second, so the last conversion to local
// time is kept.
struct TimePacker {
  std::int64_t Seconds = std::numeric_limits<std::int64_t>::min();
  std::uint32_t Packed = 0;
  std::uint32_t Pack(std::int64_t seconds) {
    if (seconds != Seconds) {
      Seconds = seconds;
      Packed = PackTime(seconds);
    }
    return Packed;
  }
};

std::int32_t SizeOf(const HostStat& stat) {
  if (!S_ISREG(stat.Mode)) return 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(stat.Size > kMax ? kMax : stat.Size);
}

bool OnReadOnlyFileSystem(int fd) {
  struct statvfs vfs {};
  return fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

void Fill(SearchRec& rec, const FoundEntry& found) {
  rec.Attr = found.Attr;
  rec.Time = found.Time;
  rec.Size = found.Size;
  Assign(rec.Name, found.Name.View());
}

// "." with the directory's own time and ".." with its parent's.
void AddDotEntries(const HostDir& dir, const ParsedMask& mask, std::uint8_t searchAttr,
                   TimePacker& times, std::vector<FoundEntry>& found) {
  if (!AttrAdmitted(kDirectory, searchAttr)) return;
  for (const char* name : {".", ".."}) {
    HostStat stat;
    if (!MatchMask(name, mask) || !StatAt(dir.Fd(), name, stat)) continue;
    FoundEntry entry;
    entry.Name = KeyOf(name);
    entry.Attr = kDirectory;
    entry.Time = times.Pack(stat.WriteTime);
    found.push_back(entry);
  }
}

// One read of a host directory with the DOS names of its entries and what
// decides which are read-only; the statuses queried by a search stay with
// it for the next search.
struct DirSnapshot {
  std::string Host;
  HostDir Dir;
  bool ReadOnlyFs = false;
  HostUser User;
};

int ReadSnapshot(const std::string& host, DirSnapshot& snap) {
  if (ReadHostDir(host, snap.Dir) != kOk) return kPathNotFound;
  snap.Host = host;
  snap.ReadOnlyFs = OnReadOnlyFileSystem(snap.Dir.Fd());
  snap.User = CurrentUser();
  return kOk;
}

// While directories are held, the searches of one directory share one
// snapshot of it.
bool holding = false;
std::unique_ptr<DirSnapshot> held;

// The directory's own entries in DOS order, as far as the mask and the
// search attribute admit them. The type from the directory read (as mode
// bits, DTTOIF) decides admission first, so an entry left out costs no
// status query.
void AddHostEntries(DirSnapshot& snap, const ParsedMask& mask, std::uint8_t searchAttr,
                    TimePacker& times, std::vector<FoundEntry>& found) {
  HostDir& dir = snap.Dir;
  for (std::size_t i = 0; i < dir.Entries.size(); ++i) {
    if (!MatchMask(dir.Dos[i].View(), mask)) continue;
    HostEntry& entry = dir.Entries[i];
    if (!AttrAdmitted(AttrOf(dir.Views[i], DTTOIF(entry.Type), false), searchAttr)) continue;
    if (!entry.HaveStat) {
      if (!StatAt(dir.Fd(), dir.CName(i), entry.Stat)) continue;
      entry.HaveStat = true;
    }
    const HostStat& stat = entry.Stat;
    const bool readOnly = snap.ReadOnlyFs || IsReadOnly(stat.Mode, stat.Uid, stat.Gid, snap.User);
    FoundEntry one;
    one.Name = dir.Dos[i];
    one.Attr = AttrOf(dir.Views[i], stat.Mode, readOnly);
    if (!AttrAdmitted(one.Attr, searchAttr)) continue;  // its type changed meanwhile
    one.Time = times.Pack(stat.WriteTime);
    one.Size = SizeOf(stat);
    found.push_back(one);
  }
}

}  // namespace

int FindFirst(std::string_view pathMask, std::uint8_t searchAttr, SearchRec& rec) {
  rec.State.reset();
  const auto [dirText, maskText] =
      SplitDirectory(pathMask.substr(0, kMaxPath), DirectoryEnd::AtSeparator);
  std::string host;
  if (const int error = ResolveDirectory(dirText, host); error != kOk) {
    return error == kInvalidDrive ? kInvalidDrive : kPathNotFound;
  }
  const ParsedMask mask = ParseMask(maskText);
  // A search for the volume label alone finds nothing: the drive has none.
  if (mask.Empty || searchAttr == kVolumeLabel) return kNoMoreFiles;
  std::unique_ptr<DirSnapshot> own;
  DirSnapshot* snap = holding && held && held->Host == host ? held.get() : nullptr;
  if (snap == nullptr) {
    own = std::make_unique<DirSnapshot>();
    if (ReadSnapshot(host, *own) != kOk) return kPathNotFound;
    snap = own.get();
    if (holding) held = std::move(own);
  }

  std::unique_ptr<FindState, EndSearch> state(new FindState());
  // Room for every entry at once: a big directory's search grows no array
  // step by step (pages that no entry needs are never touched).
  state->Found.reserve(snap->Dir.Entries.size() + 2);
  TimePacker times;
  if (host != "/") AddDotEntries(snap->Dir, mask, searchAttr, times, state->Found);
  AddHostEntries(*snap, mask, searchAttr, times, state->Found);
  if (state->Found.empty()) return kNoMoreFiles;
  Fill(rec, state->Found.front());
  state->Next = 1;
  rec.State = std::move(state);
  return kOk;
}

void HoldDirectories() {
  holding = true;
  held.reset();
}

void ReleaseDirectories() {
  holding = false;
  held.reset();
}

int FindNext(SearchRec& rec) {
  FindState* state = rec.State.get();
  if (state == nullptr || state->Next >= state->Found.size()) {
    rec.State.reset();
    return kNoMoreFiles;
  }
  Fill(rec, state->Found[state->Next++]);
  return kOk;
}

}  // namespace platform::dos
