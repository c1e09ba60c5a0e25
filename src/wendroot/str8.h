// Byte strings: the common base of the plain (`tstr8`) and paged (`tstr9`) byte strings, the
// reference to a caller's byte-string variable (`tstrvar`), and `tstr8` itself.
//
// Positions are 0-based unless a name ends in 1; multi-byte values are low byte first unless a name
// ends in "be". Content is limited to 2,147,483,617 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include "wendroot/obj.h"

class tstrbase;
class tstr8;
class tstr9;

// Largest content of a byte string (0x7FFFFFE1) and largest growth slack.
constexpr int64_t str__maxlen = 2147483617;
constexpr int64_t str__maxslack = 100000000;

// Three bytes of a 24-bit colour in stored (memory) order.
struct tcolor24 {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
};

// A reference to a caller's variable that holds nil, a tstr8 or a tstr9 (any other object counts as
// holding no byte string). Routines take it so that they can clear the variable when they free a
// temporary. Built implicitly from any `T*&` with T a counted class, e.g. `tstr8* s; str__len(s);`
// or `str__text(obj__selfref(str__newtemptext("abc")))`.
class tstrvar {
 public:
  template <class T>
    requires std::is_base_of_v<tobjectex, T>
  tstrvar(T*& var) : slot_(static_cast<void*>(&var)), get_(&getslot<T>), set_(&setslot<T>) {}
  tstrvar(std::nullptr_t);  // a variable that holds nil

  tobjectex* obj() const { return get_(slot_); }
  tstrbase* str() const;  // the byte string held, nil when none
  tstr8* s8() const;
  tstr9* s9() const;
  bool valid() const { return str() != nullptr; }
  // Frees the object held and clears the variable (not when it is the object's own self slot).
  void freeandnil() const;
  // Sets the variable (nil, or an object of the variable's class; other classes are refused).
  bool set(tobjectex* o) const { return set_(slot_, o); }
  const void* slot() const { return slot_; }

 private:
  template <class T>
  static tobjectex* getslot(void* s) {
    return *static_cast<T**>(s);
  }
  template <class T>
  static bool setslot(void* s, tobjectex* o) {
    if (!o) {
      *static_cast<T**>(s) = nullptr;
      return true;
    }
    T* t = dynamic_cast<T*>(o);
    if (!t) return false;
    *static_cast<T**>(s) = t;
    return true;
  }
  void* slot_;
  tobjectex* (*get_)(void*);
  bool (*set_)(void*, tobjectex*);
};

// The interface both byte strings share; the str__ routines dispatch through it.
class tstrbase : public tobjectex {
 public:
  tstrbase* asbytestring() final { return this; }
  // 8 for a plain byte string, 9 for a paged one.
  virtual int32_t strkind() const = 0;

  int32_t lockcount = 0;   // usage lock count of the hold/release protocol, never below 0
  bool temporary = false;  // freed by the first release that sees it unlocked
  int32_t user1 = 0, user2 = 0, user3 = 0, user4 = 0;  // free for the owner
  int64_t pos = 0;         // stream position for callers that read the string like a file

  void lock() { ++lockcount; }
  void unlock() {
    if (lockcount > 0) --lockcount;
  }

  virtual int64_t len64() const = 0;
  int32_t len() const;
  bool empty() const { return len64() <= 0; }

  virtual bool setlen(int64_t n) = 0;
  virtual bool setminlen(int64_t n) = 0;
  bool clear() { return setlen(0); }

  // Inserting ranges from other byte strings, memory blocks and texts.
  virtual bool insrange(tstrvar other, int64_t pos, int64_t from, int64_t to) = 0;
  virtual bool insmemrange(const void* buf, int64_t last, int64_t pos, int64_t from, int64_t to) = 0;
  // A buffer of `count` bytes and a text, through insmemrange; nothing to insert is success.
  bool insbufrange(const void* buf, int64_t count, int64_t pos, int64_t from, int64_t to);
  bool instextrange(const std::string& text, int64_t pos, int64_t from, int64_t to);
  bool insobjrange(tstrbase* other, int64_t pos, int64_t from, int64_t to);
  bool addmem(const void* buf, int64_t last);
  bool addbuf(const void* buf, int64_t count);
  bool addtext(const std::string& text);
  bool addbyte(uint8_t v);
  virtual bool delrange(int64_t from, int64_t to) = 0;
  bool del(int64_t pos, int64_t count) { return delrange(pos, pos + count - 1); }

  // Checked reads: a value not wholly inside the content reads as the default.
  virtual uint8_t getbyte(int64_t pos) = 0;
  uint8_t byteat(int64_t pos) { return getbyte(pos); }
  uint8_t getbyte1(int64_t pos1);
  char getchar(int64_t pos) { return static_cast<char>(getbyte(pos)); }
  bool getbool(int64_t pos) { return getbyte(pos) != 0; }
  virtual uint16_t getword(int64_t pos);
  int16_t getsmallint(int64_t pos) { return static_cast<int16_t>(getword(pos)); }
  virtual int32_t getint(int64_t pos);
  virtual void getcolor24(tcolor24& c, int64_t pos);
  virtual uint32_t getcolor32(int64_t pos);
  virtual bool getmem(void* buf, int64_t size, int64_t pos, int64_t count);
  bool getmem1(void* buf, int64_t size, int64_t pos1, int64_t count) { return getmem(buf, size, pos1 - 1, count); }
  bool readmem(void* buf, int64_t& pos1, int64_t size, int64_t count);
  virtual std::string gettext(int64_t pos, int64_t count);
  std::string gettext1(int64_t pos1, int64_t count) { return gettext(pos1 - 1, count); }
  std::string text() { return gettext(0, len64()); }

  // Writes: in place within the length, or extending it.
  virtual void setbyte(uint8_t v, int64_t pos) = 0;
  void setbyte1(uint8_t v, int64_t pos1) { setbyte(v, pos1 - 1); }
  virtual bool writebyte(uint8_t v, int64_t pos);
  virtual bool writeint(int32_t v, int64_t pos);
  virtual bool settext(const std::string& text) = 0;

  // Byte comparisons against memory; the exact flag clear folds ASCII letters.
  virtual bool comparemem(const void* buf, int64_t last, int64_t pos, int64_t from, int64_t to, bool exact);
  bool matchmem(const void* buf, int64_t last, int64_t pos, bool exact) { return comparemem(buf, last, pos, 0, last, exact); }
};

// The plain byte string: one contiguous block of the process heap or of movable global memory.
class tstr8 : public tstrbase {
 public:
  bool owns = true;          // owns its block and may resize and free it
  uint8_t memkind = 0;       // 0 heap, 1 movable global
  uint8_t* data = nullptr;   // the block (nil when the capacity is 0)
  int64_t slack = 0;         // growth slack 0..100,000,000
  uint8_t usertag = 0;       // free for the owner

  const char* classname() const override { return "tstr8"; }
  int32_t strkind() const final { return 8; }
  void create(int64_t initlen = 0);
  void destroy() override;
  bool memblockof(int64_t index, void*& block, int64_t& first, int64_t& last) override;

  // Typed views of the block; valid until the next operation that may move it.
  uint8_t* pbytes() const { return data; }
  char* pchars() const { return reinterpret_cast<char*>(data); }
  int32_t* pints() const { return reinterpret_cast<int32_t*>(data); }
  uint32_t* pdwords() const { return reinterpret_cast<uint32_t*>(data); }
  uint16_t* pwords() const { return reinterpret_cast<uint16_t*>(data); }
  int64_t* pint64s() const { return reinterpret_cast<int64_t*>(data); }
  void** pptrs() const { return reinterpret_cast<void**>(data); }
  void refreshviews() {}  // the views are computed from `data`

  int64_t len64() const override { return length_; }
  int64_t capacity64() const { return capacity_; }
  int32_t capacity() const;
  uint8_t* addressat(int64_t pos) const;

  // Size and growth.
  bool resize(bool setlength, int64_t size);
  bool setlen(int64_t n) override;
  bool setminlen(int64_t n) override;
  void setslack(int64_t s);

  // Global memory for clipboard transfer.
  bool useglobal();
  void* globalhandle() const;
  bool attachglobal(void* hglobal, bool own);
  bool detach();

  // Range operations with other byte strings (tstr8 or tstr9 unless the name says tstr8).
  bool insrange(tstrvar other, int64_t pos, int64_t from, int64_t to) override;
  bool addstr(tstrvar other);
  bool addrange(tstrvar other, int64_t from, int64_t to);
  bool addpart(tstrvar other, int64_t pos, int64_t count);
  bool addpart1(tstrvar other, int64_t pos1, int64_t count);
  bool insstr(tstrvar other, int64_t pos);
  bool setstr(tstrvar other);
  bool addstr8(tstr8* other);
  bool writerange(tstr8* other, int64_t pos, int64_t from, int64_t to);
  bool writestr(tstr8* other, int64_t pos);

  // Range operations with memory blocks and texts.
  bool insmemrange(const void* buf, int64_t last, int64_t pos, int64_t from, int64_t to) override;
  bool addmempart1(const void* buf, int64_t last, int64_t pos1, int64_t count);
  bool insmem(const void* buf, int64_t last, int64_t pos);
  bool addchars(const std::string& text) { return addtext(text); }
  bool addtextpart(const std::string& text, int64_t pos, int64_t count);
  bool instext(const std::string& text, int64_t pos);

  // Editing.
  bool delrange(int64_t from, int64_t to) override;
  bool fill(uint8_t v, int64_t from, int64_t to);

  // Comparing.
  bool matchat(tstrvar other, int64_t pos);
  bool startswith(tstrvar other) { return matchat(other, 0); }
  bool comparemem(const void* buf, int64_t last, int64_t pos, int64_t from, int64_t to, bool exact) override;
  bool startswithmem(const void* buf, int64_t last) { return matchmem(buf, last, 0, true); }

  // Typed reads.
  uint8_t getbyte(int64_t pos) override;
  uint16_t getword(int64_t pos) override;
  uint16_t getwordbe(int64_t pos);
  int32_t getint(int64_t pos) override;
  int32_t getintbe(int64_t pos);
  int32_t getintitem(int64_t index);
  int64_t getint64(int64_t pos);
  void getcolor24(tcolor24& c, int64_t pos) override;
  uint32_t getcolor32(int64_t pos) override;
  bool getmem(void* buf, int64_t size, int64_t pos, int64_t count) override;

  // Writes.
  void setbyte(uint8_t v, int64_t pos) override;
  bool writebyte(uint8_t v, int64_t pos) override;
  bool writeint(int32_t v, int64_t pos) override;
  bool writeintitem(int32_t v, int64_t index);
  bool writeint64(int64_t pos, int64_t v);
  bool writetext(const std::string& text, int64_t pos, int64_t count);
  bool addbool(bool v);
  bool addint(int32_t v);
  bool setonebyte(uint8_t v);
  bool settext(const std::string& text) override;
  bool resettext(const std::string& text);

  // Text out.
  std::string gettext(int64_t pos, int64_t count) override;
  std::string gettextz(int64_t pos, int64_t count);

  // Tagged blocks: tag (int32), count n (int32), n bytes.
  bool addblock(int32_t tag, tstr8* blockdata);
  bool readblock(int64_t& pos, int32_t& tag, tstr8* dest);
  bool readblock32(int32_t& pos, int32_t& tag, tstr8* dest);

 private:
  bool writeraw(const void* src, int64_t count, int64_t pos);  // grow to pos+count and copy
  void growto(int64_t n);
  int64_t capacity_ = 0;
  int64_t length_ = 0;
};
