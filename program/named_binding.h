#pragma once
// The FILEs of a run bound to their host files before the first is
// converted, and bound again at their turn.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/bound_file.h"

namespace program {

// A host file by its device and inode.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const FileId& o) const { return Device == o.Device && Inode == o.Inode; }
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<ino_t>()(id.Inode) ^ (std::hash<dev_t>()(id.Device) * 0x9E3779B97F4A7C15u);
  }
};

inline FileId IdOf(const platform::dos::BoundFile& b) { return {b.Device, b.Inode}; }

// The file a path names now, links followed; false when none.
bool IdAt(const std::string& path, FileId& id);

// A FILE as the run found it before its first step.
struct Named {
  std::string Path;               // as given
  platform::dos::BoundFile File;  // bound when Problem is empty; without its descriptors until
                                  // its turn (Rebind), so a run may name any number of files
  std::string Problem;            // why it cannot be converted, found when it was bound
  std::string WriteProblem;       // why this user cannot replace it, though it can be read
};

// The directory of the FILE before, kept for the next FILEs of the same
// directory part, so that it is opened once for them all: at most one
// directory is held at a time.
struct HeldDirectory {
  std::string Part;  // the directory part of their paths, as given
  std::string Real;  // its real path
  platform::dos::OwnedFd Fd;
};

// Every FILE bound before the first step (forWriting: its WriteProblem
// found too).
std::vector<Named> BindAll(const std::vector<std::string>& files, bool forWriting,
                           HeldDirectory& held);

// The FILE bound again at its turn, with its descriptors: empty when it is
// bound, otherwise why not (texts::kReplaced when its path no longer names
// the file bound before the first step); the binding is then left as it was.
std::string Rebind(Named& n, HeldDirectory& held);

// Why the path could not be bound (code: BindHostPath's, errno: as it
// left it): the system's reason, or that another program changed the name
// meanwhile.
std::string BindProblem(int code, const std::string& path);

// Lets the binding's descriptors go; its device and inode stay. A
// directory reached plainly is held for the next FILEs of its directory.
void LetGo(platform::dos::BoundFile& b, HeldDirectory& held);

// Opens the bound file for reading only, once; -1 with the reason in
// problem when it cannot be, or is no longer the bound file.
int OpenForReading(const Named& n, std::string& problem);

}  // namespace program
