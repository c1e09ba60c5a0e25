// May this process write a file? The answer behind the read-only attribute.
//
// A single question is asked of the kernel. A folder listing, which asks it of every entry, and a
// search for one name, which has just taken the entry's status, may take it from the status where
// that settles it: a file the process owns, with its
// owner-write bit set, that is not immutable and lies on a writable local file system whose
// permissions the kernel decides from the mode alone. Everything else (other owners, where ACLs
// and capabilities may grant or refuse, network and user-space file systems, security modules) is
// still asked of the kernel. Mount flags are kept per mount for a view of the mount table taken
// when the search begins (`plat__mountview`), and a view is dropped as soon as the table changes.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

// The parts of a file's status (links followed) the answer needs.
struct plat__writefacts {
  uint32_t mode = 0;
  uint32_t uid = 0;
  uint64_t attributes = 0;
  uint64_t attributesmask = 0;
  uint64_t mountid = 0;
  uint32_t mountkind = 0;  // the statx bit that gave `mountid`; 0 when the kernel gave none
};

// The extra statx bits that bring the mount with the status.
constexpr unsigned plat__writefactsmask = 0x1000u | 0x4000u;  // the mount id, the unique mount id

void plat__writefactsfrom(const struct statx& sx, plat__writefacts& out);

// The mount table and the process's identity as they stand now: a number that changes whenever a
// mount is made, removed or changed. 0 when the table cannot be watched (answers then always come
// from the kernel).
uint64_t plat__mountview();
// As plat__mountview, and in the same system call whether the descriptor `other` (-1: none) has
// something to read: `otherready` is false only when the poll found it empty.
uint64_t plat__mountviewand(int other, bool& otherready);
// The same for two descriptors.
uint64_t plat__mountviewand(int other, bool& otherready, int second, bool& secondready);
// True when this thread's views are taken from the kernel's submission ring (core/changering.h),
// with no system call while nothing has changed; false when they are taken by a poll (tests).
bool plat__mountviewbyring();

// 1 when the regular file may be written, 0 when it may not, -1 when only the kernel's permission
// check can tell. `view` is a number from plat__mountview (0: none); `fd` (an open descriptor of the
// file, or -1) or `path` (its Linux path) lets the first look at a mount learn its flags.
int plat__writeverdict(const plat__writefacts& f, uint64_t view, int fd, const char* path);

// Read-only as the attribute means it for a regular file: no write permission bits at all (which
// the superuser would otherwise never see), or this process may not write it. The kernel is asked
// through `fd` when it is an open descriptor, else through `path`, unless `view` lets the status
// settle it.
bool plat__readonlyfrom(const plat__writefacts& f, int fd, const char* path, uint64_t view = 0);
