// The general name/value store and the settings text form that every settings file uses.
//
// Entries are packed back to back in one private byte string: name length and value length (signed
// 32-bit), the key (txt__hash64 of the name x 10,000, signed 64-bit), the name bytes, the value
// bytes; all little-endian. Names are unique without regard to ASCII case and never empty; an entry
// keeps the spelling it was last set with and moves to the end whenever it is set.
//
// Text form: per entry in order of last set, the name, ": ", the value and one LF. No header, no
// CR, no trailing empty line. A value that holds CR or LF bytes is written as its first line
// followed by continuation lines, each ':' + one letter per line-break byte ('r' CR, 'n' LF) + ' ' +
// the text up to the next break; a line that begins with ':' stores nothing under the plain rules,
// so such a value reads back exactly and can never turn into further settings. An entry whose name
// begins with ':' or holds a line break cannot be read back by any rule and is not written.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "wendroot/str8.h"

class tvars8 : public tobjectex {
 public:
  tstr8* core = nullptr;  // the entry buffer
  bool lenient = true;    // reading mode of the text form

  const char* classname() const override { return "tvars8"; }
  virtual void create();
  void destroy() override;

  void clear();
  bool exists(const std::string& name);
  std::string gettext(const std::string& name);
  void settext(const std::string& name, const std::string& value) { put(name, value); }
  // The value when the name is present (even when empty), else the default.
  std::string gettextdef(const std::string& name, const std::string& def);
  int32_t getint(const std::string& name);
  void setint(const std::string& name, int32_t value);
  int32_t getintdef(const std::string& name, int32_t def);
  int64_t getint64(const std::string& name);
  void setint64(const std::string& name, int64_t value);
  bool getbool(const std::string& name);  // getint is not 0
  void setbool(const std::string& name, bool value);
  bool getbooldef(const std::string& name, bool def);
  // The core setter: the entry of that name (any case) is replaced by a new last entry. When the
  // buffer cannot take the new entry, the old one stays as it was.
  void put(const std::string& name, const std::string& value);

  // The entry's place; all outputs 0 and false when the name is absent.
  bool locate(const std::string& name, int32_t& offset, int32_t& namelen, int32_t& valuelen, int32_t& size);
  // Iterators from offset 0 (negative counts as 0), advancing the offset; false at the end.
  bool nextentry(int32_t& pos, int32_t& offset, int32_t& namelen, int32_t& valuelen, int32_t& size);
  bool nextname(int32_t& pos, std::string& name);

  // A new temporary byte string with the text form; nil when it could not be made whole.
  tstr8* astext();
  // Replaces the whole content with what the source's text form holds (the source is held and
  // released, so a temporary source is freed).
  void fromtext(tstrvar source);

 private:
  bool entryat(int32_t offset, int32_t& namelen, int32_t& valuelen, int32_t& size) const;
  // The key index beside the entry buffer: stored key to entry offset. It is trusted while the
  // buffer has the length it had when the index last saw it and the entries it names are still
  // there; otherwise it is rebuilt from the buffer. (A change to `core` made from outside that
  // keeps its length and every indexed entry in place is not seen.)
  bool indexready();
  void indexdrop();
  std::unordered_multimap<int64_t, int32_t> index_;
  int64_t indexedlen_ = -1;  // buffer length the index describes; -1 when it describes nothing
  bool destroyed_ = false;
};

tvars8* vars__new(int32_t location);
tvars8* vars__newalt();

// The text form shared by the name/value stores: one entry's lines appended to out, and a reader
// that hands each (name, value) pair found to store, in order.
void vars__writeentry(std::string& out, const std::string& name, const std::string& value);
void vars__readtext(const std::string& text, bool lenient,
                    const std::function<void(const std::string&, const std::string&)>& store);
// A temporary byte string holding the text `write` builds; null when it cannot be made, when write
// fails, or when the text does not go in whole (an incomplete text would replace a whole settings
// file).
tstr8* vars__newtext(const std::function<void(std::string&)>& write);
