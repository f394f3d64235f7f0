// A run over named files in batches: consecutive FILEs of one file system
// are converted together and made durable with one flush of the file
// system (syncfs) a phase, where that flush can be trusted, instead of four
// flushes a file. The guarantee stays the one of a file converted on its
// own: a whole backup is on disk before its original is replaced, no name
// comes before the data it names is on disk, and every line tells of
// something already on disk.
//
// The order for a batch:
//   1. each FILE bound, checked and loaded, its backup and its conversion
//      written as unnamed files, nothing flushed;
//   2. one syncfs (on a descriptor opened before the batch's first write);
//   3. under the locks of the backups' directories, every backup named
//      (the rotation as for one file), then one syncfs;
//   4. every conversion put in place (the checks right before each rename),
//      then one syncfs; the lines are told once it is done, the stop signals
//      held from the first rename to the last line.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "convert/conversion_steps.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/errors.h"
#include "platform/dos/file_system.h"
#include "platform/dos/new_file.h"
#include "platform/runtime_error.h"
#include "platform/strings.h"
#include "program/named_run.h"

namespace program {
namespace dos = platform::dos;

namespace {

constexpr std::size_t kBatchFiles = 256;
constexpr std::int64_t kBatchBytes = std::int64_t{64} << 20;
// A staged FILE holds its directories, its open file, its backup and its
// conversion open.
constexpr rlim_t kDescriptorsAFile = 6;
constexpr rlim_t kDescriptorsKept = 32;

// One FILE of a batch. Members stay where they are made: their request
// refers to their messages, their conversion to their request.
struct Member {
  Named* N = nullptr;
  std::string Backup;
  std::vector<std::string> Messages;
  convert::ConversionRequest Request;
  std::unique_ptr<convert::Conversion> C;  // while it is staged
  bool Done = false;
  int NotOnDisk = 0;  // the error of the flush that was to put its rename on disk
};

// The most FILEs a batch may hold within the descriptor limit.
std::size_t MostInABatch() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  const rlim_t open = limit.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_cur;
  if (open <= kDescriptorsKept + kDescriptorsAFile) return 1;
  return std::min<std::size_t>(kBatchFiles, (open - kDescriptorsKept) / kDescriptorsAFile);
}

// The bytes a FILE's backup and conversion write.
std::int64_t BytesOf(const Run& run, const Named& n) {
  return n.File.Size + n.File.Size / run.Pair->Source->Size * run.Pair->Target->Size;
}

// The names a FILE and its backup take, upper-cased, without their
// directories.
std::vector<std::string> NamesTakenBy(const Named& n) {
  return {platform::UpCased(dos::HostNameOf(n.Path)),
          platform::UpCased(dos::HostNameOf(convert::BackupPathFor(n.Path)))};
}

// The end of the batch that starts at first: the consecutive FILEs bound on
// its file system, within the batch's bounds. A FILE whose turn depends on
// what an earlier one of the batch makes (the same file again, or a name
// that file or its backup takes, as a name or a backup name) starts the
// next batch, so that it is judged with the earlier one done.
std::size_t BatchEnd(const Run& run, const std::vector<Named>& files, std::size_t first,
                     std::size_t most) {
  const dev_t device = files[first].File.Device;
  std::int64_t bytes = 0;
  std::unordered_set<FileId, FileIdHash> ids;
  std::unordered_set<std::string> names;
  std::size_t end = first;
  for (; end < files.size() && end - first < most; ++end) {
    const Named& n = files[end];
    if (n.Problem.empty() && n.File.Device != device) break;
    bytes += BytesOf(run, n);
    if (end > first && bytes > kBatchBytes) break;
    const std::vector<std::string> taken = NamesTakenBy(n);
    if (n.Problem.empty() && !ids.insert(IdOf(n.File)).second) break;
    if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return names.count(t); })) {
      break;
    }
    names.insert(taken.begin(), taken.end());
  }
  return end;
}

// A descriptor of the file system of the batch that starts at first, for
// its flushes; -1 where the batch is not to be made (its file system is
// not flushed as a whole, or new files cannot be made unnamed there).
int FlusherFor(const Named& first) {
  if (!first.Problem.empty() || dos::RefuseUnnamedFiles) return -1;
  const int fd = dos::OpenDirectory(dos::HostDirectoryOf(first.File.HostPath));
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == first.File.Device &&
      dos::FlushesAsAWhole(fd)) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

// The directory of a FILE the batch keeps bound, held for the next FILEs
// of its directory as LetGo would hold it (a second descriptor of it), so
// that it is opened once for them all.
void KeepForTheNext(const dos::BoundFile& b, HeldDirectory& held) {
  if (!b.Plain || b.Directory.Value < 0 || held.Fd.Value >= 0) return;
  held.Part = b.NamedIn;
  held.Real = dos::HostDirectoryOf(b.HostPath);
  held.Fd.Reset(dos::Duplicate(b.Directory.Value));
}

// Tells what the member came to and lets its binding go.
void Finish(Run& run, Member& m) {
  const convert::Outcome outcome = m.C != nullptr ? m.C->Result : convert::Outcome{};
  if (m.C != nullptr) {
    m.Done = TellConversion(run, *m.N, outcome, m.Messages, m.Backup, m.NotOnDisk);
    m.C.reset();
  }
  m.N->File.Opened.Reset();
  LetGo(m.N->File, run.Held);
}

bool IsStaged(const Member& m) { return m.C != nullptr && m.C->Staged; }

// Gives up every staged member after a flush that failed: none is changed.
void GiveUpStaged(Run& run, std::deque<Member>& members, int error) {
  for (Member& m : members) {
    if (!IsStaged(m)) continue;
    convert::DropStaged(*m.C);
    m.C.reset();
    Complain(run.Voice, m.N->Path,
             std::string(texts::kBatchNotFlushed) + std::strerror(error) + "; left as it is");
    Finish(run, m);
  }
}

// The lock of one backup directory of the batch and the members it covers.
struct DirectoryLock {
  dev_t Device = 0;
  ino_t Inode = 0;
  int Directory = -1;
  std::vector<Member*> Members;
  dos::OwnedFd Lock;
  bool HeldElsewhere = false;  // by another program, at the last try
  bool Told = false;           // the wait for it is said
};

// Takes every lock once without waiting; true when none is held by
// another program (a directory without one to take counts as taken).
bool TryEvery(std::vector<DirectoryLock>& locks) {
  dos::LockWait once;
  once.BoundMs = 0;
  bool all = true;
  for (DirectoryLock& l : locks) {
    if (l.Lock.Value >= 0) continue;
    l.HeldElsewhere = dos::LockDirectory(l.Lock, l.Directory, once) == dos::LockResult::TimedOut;
    all = all && !l.HeldElsewhere;
  }
  return all;
}

// The locks of the staged members' backup directories, taken in the order
// of their device and inode. One held by another program is waited for as
// long as the run waits for a lock (said once), with none of the others
// held meanwhile: so no lock of the batch is held across a wait, and two
// batches never wait for each other. The members of a directory whose lock
// is still held at the end are given up.
std::vector<DirectoryLock> LockDirectories(Run& run, std::deque<Member>& members) {
  std::vector<DirectoryLock> locks;
  for (Member& m : members) {
    if (!IsStaged(m) || run.Options.NoBackup) continue;
    const int directory = dos::NamedDirectoryOf(m.N->File);
    struct stat st {};
    if (fstat(directory, &st) != 0) continue;  // no lock to take, as for one file
    auto same = std::find_if(locks.begin(), locks.end(), [&](const DirectoryLock& l) {
      return l.Device == st.st_dev && l.Inode == st.st_ino;
    });
    if (same == locks.end()) {
      locks.push_back({st.st_dev, st.st_ino, directory, {}, {}, false, false});
      same = locks.end() - 1;
    }
    same->Members.push_back(&m);
  }
  std::sort(locks.begin(), locks.end(), [](const DirectoryLock& a, const DirectoryLock& b) {
    return std::tie(a.Device, a.Inode) < std::tie(b.Device, b.Inode);
  });
  // The wait: another program's lock is found held; every lock is let go,
  // and all are tried again in order until the bound.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(dos::LockWaitMs());
  while (!TryEvery(locks)) {
    RunVoice now = run.Voice;  // said at once, not held back with the batch's lines
    now.Held = nullptr;
    for (DirectoryLock& l : locks) {
      if (!l.HeldElsewhere || l.Told) continue;
      l.Told = true;
      Complain(now, l.Members.front()->N->Path, texts::kWaitingForLock);
    }
    if (std::chrono::steady_clock::now() >= until) break;
    for (DirectoryLock& l : locks) l.Lock.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (DirectoryLock& l : locks) {
    if (!l.HeldElsewhere) continue;
    for (Member* m : l.Members) {
      convert::DropStaged(*m->C);
      m->C->Result.Backup = convert::BackupResult::Locked;
      m->C->Result.LockTimedOut = true;
    }
  }
  return locks;
}

// Phases 2 to 4 for the staged members; flusher is the batch's descriptor.
void NameAndPutInPlace(Run& run, std::deque<Member>& members, int flusher) {
  if (const int error = dos::FlushFileSystem(flusher); error != 0) {
    GiveUpStaged(run, members, error);
    return;
  }
  const std::vector<DirectoryLock> locks = LockDirectories(run, members);
  for (Member& m : members) {
    if (IsStaged(m) && !run.Options.NoBackup) convert::NameStagedBackup(*m.C);
  }
  if (const int error = dos::FlushFileSystem(flusher); error != 0) {
    GiveUpStaged(run, members, error);
    return;
  }
  platform::HoldStopSignals();
  for (Member& m : members) {
    if (IsStaged(m)) convert::PutStagedInPlace(*m.C);
  }
  if (const int error = dos::FlushFileSystem(flusher); error != 0) {
    // The renames are made but not known to be on disk.
    for (Member& m : members) {
      if (m.C != nullptr && m.C->Result.Reached == convert::kConverted) m.NotOnDisk = error;
    }
  }
}

// One batch: the FILEs from first to end, flushed through flusher.
bool ConvertBatch(Run& run, std::vector<Named>& files, std::size_t first, std::size_t end,
                  int flusher) {
  std::vector<HeldLine> held;
  run.Voice.Held = &held;
  std::deque<Member> members;
  for (std::size_t i = first; i < end; ++i) {
    Member& m = members.emplace_back();
    m.N = &files[i];
    if (!ReadyToConvert(run, *m.N, m.Backup, m.Done)) {
      Finish(run, m);
      continue;
    }
    KeepForTheNext(m.N->File, run.Held);
    m.Request = InPlaceRequest(run, *m.N, m.Backup, m.Messages);
    m.Request.Stage = true;
    m.Request.HoldStopSignals = false;  // held by the batch
    m.C = std::make_unique<convert::Conversion>(m.Request);
    convert::StageConversion(*m.C);
    if (!m.C->Staged) Finish(run, m);
  }
  if (std::any_of(members.begin(), members.end(), IsStaged)) {
    NameAndPutInPlace(run, members, flusher);
  }
  bool all = true;
  for (Member& m : members) {
    if (m.C != nullptr) Finish(run, m);
    all = all && m.Done;
  }
  run.Voice.Held = nullptr;
  SayHeld(run.Voice, held);
  platform::ReleaseStopSignals();
  return all;
}

}  // namespace

bool ConvertInBatches(Run& run, std::vector<Named>& files) {
  const std::size_t most = files.size() > 1 ? MostInABatch() : 1;
  bool all = true;
  for (std::size_t first = 0; first < files.size();) {
    const std::size_t end = most > 1 ? BatchEnd(run, files, first, most) : first + 1;
    const int flusher = end - first > 1 ? FlusherFor(files[first]) : -1;
    if (flusher < 0) {
      // File by file: the order of a FILE converted on its own.
      if (!ConvertOne(run, files[first])) all = false;
      LetGo(files[first].File, run.Held);
      ++first;
      continue;
    }
    if (!ConvertBatch(run, files, first, end, flusher)) all = false;
    close(flusher);
    first = end;
  }
  return all;
}

}  // namespace program
