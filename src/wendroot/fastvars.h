// Two small self-contained classes: a name/value table of 1,000 typed slots held inside the object
// (no growth), which reads and writes the settings text form, and a one-byte-per-pixel mask with
// 12-byte-aligned rows that the window map claims pixel by pixel.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/area.h"
#include "wendroot/str8.h"

class tfastvars : public tobjectex {
 public:
  static constexpr int32_t slots = 1000;

  int32_t used = 0;            // one more than the highest slot taken since the last clear
  int32_t slotcount = slots;
  int64_t keys[slots] = {};    // txt__hash64 of the name x 10,000; 0 marks a free slot
  std::string names[slots];    // spelled as when the slot was taken
  bool bools[slots] = {};      // kind 1
  int32_t ints[slots] = {};    // kind 2
  int64_t int64s[slots] = {};  // kind 3
  std::string texts[slots];    // kind 4
  uint8_t kinds[slots] = {};   // 0 none, 1 boolean, 2 integer, 3 64-bit integer, 4 text
  bool lenient = true;         // reading mode of the text form
  bool commentnames = true;    // names that begin with "//" may take a slot

  const char* classname() const override { return "tfastvars"; }
  virtual void create();
  void destroy() override;

  void clear();
  bool find(const std::string& name, int32_t& slot);
  // Finds the name's slot or takes the first free one; false when none can be had.
  bool slotfor(const std::string& name, int32_t& slot);
  void setbool(const std::string& name, bool value);
  void setint(const std::string& name, int32_t value);
  void setint64(const std::string& name, int64_t value);
  void settext(const std::string& name, const std::string& value);
  bool getbool(const std::string& name);
  std::string gettext(const std::string& name);
  std::string nameat(int32_t slot);
  // A new temporary byte string with one line per taken slot, in slot order; nil when it could not
  // be made whole.
  tstr8* astext();
  // Clears the table and reads the source's text form; every value arrives as text (kind 4).
  void fromtext(tstrvar source);

 private:
  std::string valuetext(int32_t slot) const;
  // The key index beside the slots: an open-addressed table of slot numbers + 1 (0 empty), probed
  // from the key's hash. Slots are only ever taken until the next clear, so entries never leave it.
  static constexpr int32_t indexsize = 2048;
  int32_t probe(int64_t key, const std::string& name, int32_t& at) const;
  int16_t index_[indexsize] = {};
  int32_t firstfree_ = 0;  // no slot below this one is free
  bool destroyed_ = false;
};

class tmask8 : public tobjectex {
 public:
  tstr8* core = nullptr;     // the pixels: height x row length bytes
  tstr8* rowbuf = nullptr;   // height row-start pointers
  int32_t size = 0;          // bytes in use
  int32_t rowgranularity = 12;
  int32_t rowlength = 0;     // width rounded up to a multiple of 12
  int32_t width = 0;
  int32_t height = 0;
  uint8_t** rows = nullptr;  // start of each row
  uint8_t* pixels = nullptr;

  const char* classname() const override { return "tmask8"; }
  virtual void create(int32_t w, int32_t h);
  void destroy() override;

  // At least 1 x 1. New pixels are not cleared. False (shape unchanged) when memory fails.
  bool setsize(int32_t w, int32_t h);
  // Every byte of every row, padding included.
  bool fill(uint8_t value);
  // Writes the value into every byte of the area that is still 0, optionally leaving rounded
  // corners; earlier claims are never overwritten.
  bool claim(const tarea& area, uint8_t value, bool roundcorners);

 private:
  bool destroyed_ = false;
};
