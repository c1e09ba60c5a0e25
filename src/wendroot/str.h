// The byte-string routines: free routines over a caller's variable that holds nil, a tstr8 or a
// tstr9, dispatching to whichever class it holds, and the hold/release protocol for temporaries.
//
// "Held" routines hold each byte-string argument on entry and release it on exit, so a temporary
// argument is freed (and its variable cleared) when the routine returns. "Plain" routines do neither
// and must not be given temporaries. A variable that holds no byte string gives 0, false or "".
#pragma once
#include <cstdint>
#include <string>
#include "wendroot/str8.h"
#include "wendroot/str9.h"

// ---- The protocol ---------------------------------------------------------------------------
bool str__valid(tstrvar s);
bool str__hold(tstrvar s);
bool str__hold2(tstrvar a, tstrvar b);
bool str__unhold(tstrvar s);
bool str__autofree(tstrvar s);  // frees an unlocked temporary; true when it did
void str__freeiftemp(tstrvar s);
bool str__release(tstrvar s);   // unhold, then autofree
void str__drop(tstrvar s);
bool str__release2(tstrvar a, tstrvar b);

// Holds a byte-string variable for the length of a scope and releases it at the end (a temporary
// is freed then), so every way out of a routine keeps the protocol.
class tstrhold {
 public:
  explicit tstrhold(tstrvar v) : v_(v), held_(str__hold(v)) {}
  ~tstrhold() {
    if (held_) str__release(v_);
  }
  tstrhold(const tstrhold&) = delete;
  tstrhold& operator=(const tstrhold&) = delete;
  bool held() const { return held_; }

 private:
  tstrvar v_;
  bool held_;
};

// ---- Constructors (nil when construction fails) -------------------------------------------
tstr8* str__new();
tstr9* str__new9();
tstrbase* str__newlike(tstrvar s);
tstr8* str__newsize(int64_t len);
tstr8* str__newtext(const std::string& text);
tstr8* str__fromtext(const std::string& text);
tstr8* str__newtemp();
tstr8* str__newtemptext(const std::string& text);
tstr8* str__tempfromtext(const std::string& text);
tstr8* str__newtemptextpart(const std::string& text, int64_t pos1, int64_t count);
void str__free(tstr8*& s8);
void str__free9(tstr9*& s9);

// ---- Held routines --------------------------------------------------------------------------
int64_t str__len64(tstrvar s);
int64_t str__lencomp(tstrvar s);
int32_t str__len(tstrvar s);
bool str__clear(tstrvar s);
bool str__setlen(tstrvar s, int64_t len);
bool str__setminlen(tstrvar s, int64_t len);
bool str__insrange(tstrvar dest, tstrvar source, int64_t pos, int64_t from, int64_t to);
bool str__add(tstrvar dest, tstrvar source);
bool str__addpart(tstrvar dest, tstrvar source, int64_t pos, int64_t count);
bool str__addpart1(tstrvar dest, tstrvar source, int64_t pos1, int64_t count);
bool str__insbufrange(tstrvar s, const void* buf, int64_t count, int64_t pos, int64_t from, int64_t to);
bool str__addmem(tstrvar s, const void* buf, int64_t last);
bool str__addbyte(tstrvar s, uint8_t v);
bool str__addword(tstrvar s, uint16_t v);
bool str__addsmallint(tstrvar s, int16_t v);
bool str__addint(tstrvar s, int32_t v);
bool str__settext(tstrvar s, const std::string& text);
std::string str__text(tstrvar s);
std::string str__gettext(tstrvar s, int64_t pos, int64_t count);
std::string str__gettext1(tstrvar s, int64_t pos1, int64_t count);
bool str__getmem1(tstrvar s, void* buf, int64_t size, int64_t pos1, int64_t count);
bool str__readmem(tstrvar s, void* buf, int64_t& pos1, int64_t size, int64_t count);
bool str__readmem32(tstrvar s, void* buf, int32_t& pos1, int64_t size, int64_t count);
bool str__comparemem(tstrvar s, const void* buf, int64_t last, int64_t pos, bool exact);
bool str__matchmem(tstrvar s, const void* buf, int64_t last, int64_t pos);
// Next line from a 0-based position: CR LF, LF CR, a lone CR and a lone LF each end one line.
bool str__readline(tstrvar source, tstrvar line, int32_t& pos);
// Removes every byte below 32 except TAB and LF (tstr8 only).
bool str__dropcontrolchars(tstrvar s);

// ---- Plain routines -------------------------------------------------------------------------
bool str__addbuf(tstrvar s, const void* buf, int64_t count);
bool str__addbytes(tstrvar s, const void* buf, int64_t count);
// Appends through a private copy (safe when the buffer lies inside the string). Returns the
// number of bytes appended: 0 when the variable holds no byte string or the append failed.
int64_t str__addbufcopy(tstrvar s, const void* buf, int64_t count);
int32_t str__addbufcopyint(tstrvar s, const void* buf, int32_t count);
bool str__addtext(tstrvar s, const std::string& text);
int64_t str__copytobuf(tstrvar s, void* buf, int64_t pos, int64_t count);
int32_t str__copytobufint(tstrvar s, void* buf, int64_t pos, int32_t count);
uint8_t str__getbyte(tstrvar s, int64_t pos);
uint8_t str__getbyte1(tstrvar s, int64_t pos1);
uint8_t str__byteat(tstrvar s, int32_t pos);
uint8_t str__peekbyte(tstrvar s, int64_t pos);
uint16_t str__getword(tstrvar s, int64_t pos);
int16_t str__getsmallint(tstrvar s, int64_t pos);
int32_t str__getint(tstrvar s, int64_t pos);
char str__getchar(tstrvar s, int64_t pos);
void str__getcolor24(tstrvar s, int64_t pos, tcolor24& c);
uint32_t str__getcolor32(tstrvar s, int64_t pos);
void str__setbyte(tstrvar s, uint8_t v, int64_t pos);
void str__setbyte1(tstrvar s, uint8_t v, int64_t pos1);
void str__pokebyte(tstrvar s, uint8_t v, int64_t pos);
bool str__writebyte(tstrvar s, int64_t pos, uint8_t v);
bool str__writeint(tstrvar s, int64_t pos, int32_t v);
int64_t str__pos64(tstrvar s);
int32_t str__pos(tstrvar s);
bool str__setpos(tstrvar s, int64_t pos);
bool str__isstr8(tstrvar s);
tstr8* str__asstr8(tstrvar s);
bool str__resolve(tstrvar s, tstr8*& s8, tstr9*& s9);

// ---- Over an object (not a variable) ----------------------------------------------------------
int64_t str__lenofcomp(tobjectex* o);
int32_t str__lenof(tobjectex* o);
// Bytes pos1 .. pos1+count-1; afterwards a temporary, unlocked object is freed.
std::string str__subtext1(tobjectex* o, int64_t pos1, int64_t count);
void str__del1(tobjectex* o, int64_t pos1, int64_t count);

// ---- Base64 with line feeds -----------------------------------------------------------------
// Base64 text of all source bytes into the destination (replacing it), LF after every `linelen`
// output characters (rounded up to whole groups of four), no break after the last line.
bool b64__encodelf(tstrvar source, tstrvar dest, int32_t spare, int32_t linelen);
bool b64__encodetask(tstrvar source, tstrvar dest, int32_t linelen, std::string& e);
bool b64__encodetaskex(tstrvar source, tstrvar dest, bool flag, int32_t linelen, std::string& e);
