#pragma once
// A file system as a whole: whether one flush of it (syncfs) makes every
// file written there durable, and that flush.
namespace platform::dos {

// True when syncfs on the file system of fd is trusted to put its files'
// data and names on disk: ext4, xfs, btrfs and tmpfs, as fstatfs tells.
// FUSE, network and other file systems are flushed file by file.
bool FlushesAsAWhole(int fd);

// Flushes the file system of fd (syncfs): 0, or the host's error. On a
// descriptor opened before the writes, the error covers every write-back
// error since it was opened.
int FlushFileSystem(int fd);

// Test hooks: the file-system type fstatfs is taken to give when not 0,
// and the number of the flush (from 1) that fails with EIO, 0 for none.
extern long PretendedFileSystemType;
extern int FailingFlush;

}  // namespace platform::dos
