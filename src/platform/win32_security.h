// Security descriptors (absolute and self-relative forms), access-control lists and SIDs: what
// CreateFileA and CreateDirectoryA read from their security attributes.
#pragma once
#include "platform/win32_base.h"

// Security descriptors (absolute and self-relative forms), access-control lists and SIDs.
struct SID_IDENTIFIER_AUTHORITY { BYTE Value[6]; };
struct SID { BYTE Revision; BYTE SubAuthorityCount; SID_IDENTIFIER_AUTHORITY IdentifierAuthority; DWORD SubAuthority[1]; };
typedef void* PSID;
struct ACL { BYTE AclRevision; BYTE Sbz1; WORD AclSize; WORD AceCount; WORD Sbz2; };
typedef ACL* PACL;
struct ACE_HEADER { BYTE AceType; BYTE AceFlags; WORD AceSize; };
struct ACCESS_ALLOWED_ACE { ACE_HEADER Header; DWORD Mask; DWORD SidStart; };
struct SECURITY_DESCRIPTOR { BYTE Revision; BYTE Sbz1; WORD Control; PSID Owner; PSID Group; PACL Sacl; PACL Dacl; };
struct SECURITY_DESCRIPTOR_RELATIVE { BYTE Revision; BYTE Sbz1; WORD Control; DWORD Owner; DWORD Group; DWORD Sacl; DWORD Dacl; };
#define SECURITY_DESCRIPTOR_REVISION 1
#define SE_DACL_PRESENT 0x0004
#define SE_SELF_RELATIVE 0x8000
#define ACL_REVISION 2
#define ACCESS_ALLOWED_ACE_TYPE 0
#define ACCESS_DENIED_ACE_TYPE 1
#define ERROR_INVALID_SECURITY_DESCR 1338
