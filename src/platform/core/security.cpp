/*
 * Turns the access list of a Windows security descriptor into Linux permission bits. The entry
 * point finds the list through either descriptor layout, modeofacl walks its entries, and sidkind
 * and bitsof translate each account and mask. Structures are copied out with memcpy, so the
 * caller's bytes need no particular alignment.
 */
#include "platform/core/security.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr DWORD kReadRights = 0x80000000u | 0x10000000u | 0x0001u;            // generic read, all, read data
constexpr DWORD kWriteRights = 0x40000000u | 0x10000000u | 0x0002u | 0x0004u;  // generic write, all, write, append
constexpr DWORD kExecRights = 0x20000000u | 0x10000000u | 0x0020u;            // generic execute, all, execute

mode_t bitsof(DWORD mask) {
  mode_t m = 0;
  if (mask & kReadRights) m |= 4;
  if (mask & kWriteRights) m |= 2;
  if (mask & kExecRights) m |= 1;
  return m;
}

// 1: creator or owner, 2: everyone, 0: any other account or an unreadable SID.
int sidkind(const BYTE* sid, size_t room) {
  // Eight bytes cover the revision, the count and the authority; the one sub-authority accepted
  // below needs 12 in all.
  if (room < 8) return 0;
  const BYTE revision = sid[0], count = sid[1];
  if (revision != 1 || room < 8 + size_t(count) * 4 || count != 1) return 0;
  static const BYTE creator[6] = {0, 0, 0, 0, 0, 3}, world[6] = {0, 0, 0, 0, 0, 1};
  DWORD sub;
  std::memcpy(&sub, sid + 8, 4);
  if (std::memcmp(sid + 2, creator, 6) == 0 && (sub == 0 || sub == 4)) return 1;
  if (std::memcmp(sid + 2, world, 6) == 0 && sub == 0) return 2;
  return 0;
}

// Writes mode only on success, so a malformed list leaves the caller's default there. A list
// without entries gives mode 0, unlike a null list.
bool modeofacl(const BYTE* acl, bool directory, mode_t& mode) {
  ACL h;
  std::memcpy(&h, acl, sizeof h);
  if ((h.AclRevision != 2 && h.AclRevision != 4) || h.AclSize < sizeof(ACL)) return false;
  mode_t owner = 0, all = 0;
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < h.AceCount; ++i) {
    if (at + sizeof(ACE_HEADER) > h.AclSize) return false;
    ACE_HEADER ace;
    std::memcpy(&ace, acl + at, sizeof ace);
    // A size below the header could keep the walk from advancing, and one past the list would read
    // outside it.
    if (ace.AceSize < sizeof(ACE_HEADER) || at + ace.AceSize > h.AclSize) return false;
    if (ace.AceType == ACCESS_ALLOWED_ACE_TYPE && ace.AceSize >= offsetof(ACCESS_ALLOWED_ACE, SidStart) + 8) {
      DWORD mask;
      std::memcpy(&mask, acl + at + offsetof(ACCESS_ALLOWED_ACE, Mask), 4);
      const size_t sidat = offsetof(ACCESS_ALLOWED_ACE, SidStart);
      const int kind = sidkind(acl + at + sidat, ace.AceSize - sidat);
      if (kind == 1) owner |= bitsof(mask);
      if (kind == 2) all |= bitsof(mask);
    }
    at += ace.AceSize;
  }
  // Everyone's bits also count for the owner: owner 6 and everyone 4 give 0644.
  mode = ((owner | all) << 6) | (all << 3) | all;
  if (!directory) mode &= 0666;
  return true;
}

}  // namespace

bool plat__modefromsecurity(const SECURITY_ATTRIBUTES* sa, bool directory, mode_t def, mode_t& mode) {
  mode = def;
  if (!sa || !sa->lpSecurityDescriptor) return true;
  const BYTE* sd = static_cast<const BYTE*>(sa->lpSecurityDescriptor);
  if (sd[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  WORD control;
  std::memcpy(&control, sd + 2, 2);
  if (!(control & SE_DACL_PRESENT)) return true;
  const BYTE* acl = nullptr;
  if (control & SE_SELF_RELATIVE) {
    SECURITY_DESCRIPTOR_RELATIVE r;
    std::memcpy(&r, sd, sizeof r);
    // In the self-relative form Dacl is a byte offset from the descriptor's start, and 0 means a
    // null list.
    if (r.Dacl) acl = sd + r.Dacl;
  } else {
    SECURITY_DESCRIPTOR a;
    std::memcpy(&a, sd, sizeof a);
    acl = reinterpret_cast<const BYTE*>(a.Dacl);
  }
  if (!acl) return true;  // a null list: full access for everyone
  return modeofacl(acl, directory, mode);
}
