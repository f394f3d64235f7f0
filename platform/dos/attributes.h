#pragma once
// DOS attribute bytes of host entries.
#include <sys/types.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::dos {

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;

// The process's effective user and groups, asked once per directory read.
struct HostUser {
  uid_t Uid = 0;
  std::vector<gid_t> Groups;  // the effective group and the supplementary ones
};
HostUser CurrentUser();

// True for a file that DOS shows read-only: one the user may not write by
// the owner's, the group's or the others' write bit, whichever applies. The
// superuser may write a file with any write bit, so a file without one is
// read-only for every user.
bool IsReadOnly(mode_t mode, uid_t owner, gid_t group, const HostUser& user);

// The attribute byte of an entry of this (followed) type: a directory 0x10,
// a regular file 0x20 plus 0x01 when read-only, anything else 0x04 (system);
// a name starting with "." adds 0x02, but "." and ".." are never hidden.
std::uint8_t AttrOf(std::string_view name, mode_t mode, bool readOnly);

}  // namespace platform::dos
