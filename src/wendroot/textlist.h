// Lists that own one text or one byte string per slot, and the hashed name stores built on them:
// texts with line import/export and a byte-wise sort, names with a companion list of 64-bit name
// hashes for fast case-insensitive lookup, a set of unique names, a list-based name/value store and
// a list of byte strings.
//
// All are built with obj__make<T>() and freed with obj__freeandnil.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/list.h"

class tstr8;

// A list of texts. Each item is the reference to a text cell the slot owns: slots gained by growth
// get an empty text, slots lost by shrinking release theirs; lowering the count keeps the texts.
class tdynamicstring : public tdynamiclist {
 public:
  std::string** value = nullptr;  // typed view of the items (nil cells read as empty)

  const char* classname() const override { return "tdynamicstring"; }
  void create();
  void destroy() override;
  void newslot(tdynamiclist* sender, int32_t index) override;
  void freeslot(tdynamiclist* sender, int32_t index) override;
  bool resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) override;
  void defineitem() override;
  void bufferchanged() override;
  // Byte-wise, case-sensitive order (a text that starts another sorts first).
  void sortitems(bool ascending) override;

  std::string getitem(int32_t index) const;
  // Ignored for a negative index or when no room can be made; raises the count to index + 1.
  virtual void setitem(int32_t index, const std::string& text);
  std::string getsorted(int32_t position);
  void setsorted(int32_t position, const std::string& text);
  // All items in index (or sort) order, each followed by CR LF.
  std::string text() const;
  std::string sortedtext();
  // Clears the list, then appends each line of the text as one item (CR, LF, CR LF and LF CR end a
  // line; empty lines become empty items; a final line end adds nothing).
  void settext(const std::string& text);

 private:
  void releasetexts(int32_t from, int32_t to);
};

// Texts with a hash list: item i of `hashes` is txt__hash64 of name i (0 for an empty name).
class tdynamicname : public tdynamicstring {
 public:
  tdynamiccomp* hashes = nullptr;

  const char* classname() const override { return "tdynamicname"; }
  void create();
  void destroy() override;
  void oncreate() override;
  void ondestroy() override;
  // The names first, then the hash list with the same count, capacity and events flag.
  bool resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) override;
  bool shift(int32_t index, int32_t distance) override;
  void setitem(int32_t index, const std::string& text) override;

  // Index of the first name at or after from that equals the name (ASCII case ignored); -1 when
  // none or from is outside the list.
  int32_t find(int32_t from, const std::string& name);
  void rehash(int32_t index);
};

// A set of unique names (ASCII case ignored).
class tdynamicnamelist : public tdynamicname {
 public:
  uint32_t added = 0;  // names added since creation or the last clear

  const char* classname() const override { return "tdynamicnamelist"; }
  void create();
  void destroy() override;
  void clear() override;

  bool exists(const std::string& name);
  // False for an empty or present name; otherwise the name takes the first empty slot (or goes
  // at the end) and the added count rises.
  bool add(const std::string& name);
};

// A list-based name/value store: entry i is (hashes[i], names[i], values[i]).
class tdynamicvars : public tobjectex {
 public:
  tdynamiccomp* hashes = nullptr;
  tdynamicstring* names = nullptr;
  tdynamicstring* values = nullptr;

  const char* classname() const override { return "tdynamicvars"; }
  virtual void create();
  void destroy() override;
  virtual void clear();

  void setgrowstep(int32_t step);
  // The entry's index or -1; with the create flag the entry is made (or updated) with the name's
  // spelling as given now and the value.
  int32_t lookup(const std::string& name, const std::string& value, bool create);
  int32_t indexof(const std::string& name);
  bool find(const std::string& name, int32_t& index);
  bool exists(const std::string& name);
  void setvalue(const std::string& name, const std::string& value);

 private:
  bool destroyed_ = false;
};

// A list of byte strings, one owned tstr8 per slot. Indexes outside the list give a shared empty
// byte string, emptied again before it is handed out.
class tdynamicstr8 : public tdynamiclist {
 public:
  tstr8** value = nullptr;

  const char* classname() const override { return "tdynamicstr8"; }
  void create();
  void destroy() override;
  void newslot(tdynamiclist* sender, int32_t index) override;
  void freeslot(tdynamiclist* sender, int32_t index) override;
  bool resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) override;
  void defineitem() override;
  void bufferchanged() override;

  tstr8* getitem(int32_t index);

 private:
  void releasestrs(int32_t from, int32_t to);
  tstr8* empty_ = nullptr;
};
