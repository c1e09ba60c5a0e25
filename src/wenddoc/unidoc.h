// The universal document: a format-neutral sequence of Unicode characters and pictures, each
// carrying a slot number that names a font record or an image record. It is the exchange point
// between the text engine (Windows-1252 bytes and style slots) and the formats that speak Unicode:
// its own text form "unidoc1.0", RTF (read only) and UTF-8 plain text.
//
// Positions are 0-based. Colours are 32-bit RGBA, red in the lowest byte and alpha in the highest;
// inside a document 0 and 0x1FFFFFFF both mean "no colour" (the text engine's converters treat
// them alike).
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"
#include "wendroot/str8.h"

class tbasicimage;

inline constexpr int32_t unidoc__lmax = 1023;  // highest slot number
inline constexpr int32_t unidoc__slots = unidoc__lmax + 1;
inline constexpr int32_t unidoc__nocolor = 0x1FFFFFFF;
// The most bytes one image slot takes from a file: the image library's cap on pixel data.
inline constexpr int64_t unidoc__maximagebytes = int64_t(256) * 1024 * 1024;

// A font record. Normalised whenever it is taken into a slot: the name trimmed (bytes up to 32 and
// 160 at both ends, "arial" when empty), size 4..1000, align 0..2.
struct tunidoc_font {
  bool used = false;
  std::string name = "arial";
  int32_t size = 12;                  // points
  int32_t color = 0;                  // text colour
  int32_t bgcolor = unidoc__nocolor;  // highlight colour behind the text
  int32_t brcolor = unidoc__nocolor;  // the text engine's second colour
  int32_t align = 0;                  // of the paragraph: 0 left, 1 centre, 2 right
  bool bold = false, italic = false, underline = false, strikeout = false, highlight = false;
};
void unidoc__normalisefont(tunidoc_font& f);
// Same size, align, colours and flags, and the same name ignoring ASCII case (the in-use byte is
// not compared).
bool unidoc__fontequal(const tunidoc_font& a, const tunidoc_font& b);

// An image record: the picture as a complete image file and its upper-case content code.
struct tunidoc_image {
  bool used = false;
  std::string format;
  tstr8* data = nullptr;          // owned
  tbasicimage* image = nullptr;   // owned, 1 x 1; made with the slot
  uint8_t flag = 0;
};

struct tunidoc_misc {
  int32_t orientation = 0;  // 0 portrait, 1 landscape
  int32_t wrapstyle = 0;    // 0..3, the text engine's wrap modes
  int32_t linespacing = 1;
  int32_t bgcolor = unidoc__nocolor;  // page background
};

class tunidoc : public tobjectex {
 public:
  int32_t count = 0;  // characters
  int32_t lmax = unidoc__lmax;
  tunidoc_image images[unidoc__slots];
  tunidoc_font fonts[unidoc__slots];
  tunidoc_misc miscrec;
  bool systemscheme = false;
  int32_t buildnumber = 0;
  tstr8* chars = nullptr;  // one packed 32-bit value per character, lowest byte first
  tunidoc_font currentfont;  // the last font resolved and its slot (-1 none)
  int32_t currentslot = -1;
  tunidoc_font pendingfont;  // the font the next added text character gets

  const char* classname() const override { return "tunidoc"; }
  virtual void create();
  void destroy() override;
  // The empty document: no characters, default misc values, every slot free.
  void clear();

  // ---- Building ---------------------------------------------------------------------------------
  // Appends one packed character (the caller has checked the code).
  bool addcode(int32_t code, bool picture, int32_t slot);
  // A code point 0..0x10FFFF in the pending font; false for any other value.
  bool addchar(int32_t code);
  // A Windows-1252 byte (the five undefined bytes add nothing) and a 7-bit code (128 and above add
  // nothing).
  bool addcp1252(int32_t byte);
  bool addascii(int32_t code);
  // Appends a picture when the data is a file of one of the image library's types: slot := the
  // image slot (-1 when none).
  bool addimage(tstr8* data, int32_t& slot);
  // An in-use slot holding exactly these bytes, else the first free slot filled with a copy; -1 when
  // no slot is free or the data is beyond the cap.
  int32_t findoraddimage(tstr8* data);
  // Takes the pending font into the current slot (an equal in-use slot, else the first free one,
  // else slot 0).
  void resolvefont();
  // Sets the pending font (the next added text character resolves it).
  void setpendingfont(const tunidoc_font& f);
  // The font of the last text character whose slot is in use becomes the pending font.
  void takelastfont();
  // Frees the slots that no character uses.
  void dropunused();

  // ---- Reading characters -----------------------------------------------------------------------
  tunidoc_misc& misc() { return miscrec; }
  // False outside 0..count-1 (code 63, text, slot 0).
  bool charat(int32_t index, int32_t& code, bool& picture, int32_t& slot) const;
  // The same with a text character's code mapped to Windows-1252 (replaced: it had no byte there).
  bool charat1252(int32_t index, uint8_t& byte, bool& picture, int32_t& slot, bool& replaced) const;
  // The image data of a picture character whose slot is in use, else nil.
  tstr8* imagedata(int32_t index) const;
  // The font of a text character whose slot is in use, else slot 0's record.
  const tunidoc_font& fontof(int32_t index) const;
  bool fontused(int32_t slot) const;
  bool imageused(int32_t slot) const;

  // ---- Conversions (true on success; an error text is preset to "Task failed") ---------------------
  bool readudoc(tstrvar source, std::string& error);
  bool writeudoc(tstrvar target, int32_t from, int32_t to, std::string& error);
  bool writeudocall(tstrvar target, std::string& error);
  // UTF-8 text (a leading byte-order mark skipped), every character in the pending font.
  bool readtext(tstrvar source, std::string& error);
  bool readtextx(tstrvar source, std::string& error);
  bool readtextex(tstrvar source, std::string& error);
  // The text characters as UTF-8 (pictures left out).
  bool writetext(tstrvar target, std::string& error);
  bool writetextrange(tstrvar target, int32_t from, int32_t to, std::string& error);
  bool writetextx(tstrvar target, int32_t from, int32_t to, bool bom, std::string& error);
  bool readrtf(tstrvar source, std::string& error);
  // There is no RTF writer: shows "RTF save not yet implemented" and fails.
  bool writertf(tstrvar target, std::string& error);
  // From and to a text engine (through the engine's hooks).
  bool fromtextcore(tobjectex* engine, int32_t from, int32_t to, std::string& error);
  bool fromtextcoreall(tobjectex* engine, std::string& error);
  bool totextcore(tobjectex* engine);
  bool totextcorerange(tobjectex* engine, int32_t from, int32_t to);

  // Reads any document object (a universal document, a text engine or a byte string) from a byte
  // string of sniffed format.
  static bool load(tobjectex* target, tstrvar source, std::string& error);

 private:
  void freeimage(int32_t slot);
  void prepareimage(int32_t slot);
  void clearslots();
  bool pendingdirty_ = true;
};

tunidoc* doc__newunidoc();

// Kinds of document object: 1 tunidoc, 2 text engine, 3 tstr8, 4 tstr9, 0 anything else.
int32_t doc__objkind(tobjectex* obj);
// The richest output mode of a kind (3 Unicode for documents and byte strings, 2 Windows-1252 for a
// text engine, 1 7-bit for anything else) and a mode clamped to it.
int32_t doc__maxmode(int32_t kind);
int32_t doc__clampmode(int32_t mode, int32_t kind);

// A text-engine colour to the form kept here (none becomes 0, a 24-bit colour gets alpha 255) and
// back (0 becomes none).
int32_t doc__colortoudoc(int32_t color);
int32_t doc__colorfromudoc(int32_t color);

// "wenddoc." followed by "ver", "date" or "name" (any case); anything else leaves the value empty.
void doc__unitinfo(const std::string& key, std::string& value);

// The content code of a document's bytes (io__sniff, upper case), where RTF is also known by a
// header whose first control word ends with a blank, a line end or a brace ("{\rtf1 {\fonttbl").
std::string doc__sniff(tstrvar source);

// Writes any document object into a byte string in the format "udoc", "rtf", "ywd", "yrd" or
// "txt" (any case); "Unsupported format" for others.
bool doc__convert(tobjectex* source, tstrvar target, const std::string& format, int32_t from, int32_t to,
                  std::string& error);

// What this unit needs of the text engine above it; the engine fills these (doc__textstart and every
// engine it makes). Until then an engine cannot be recognised and the rows that need one fail.
struct doc__enginehooks {
  bool (*isengine)(tobjectex* obj) = nullptr;
  tobjectex* (*newengine)() = nullptr;  // a headless engine
  bool (*clear)(tobjectex* engine) = nullptr;
  // Replaces the engine's document from bytes of a sniffed format.
  bool (*loadfrom)(tobjectex* engine, tstrvar source) = nullptr;
  // Writes the range from..to (1-based) in the format into the target.
  bool (*savetox)(tobjectex* engine, tstrvar target, const std::string& format, int32_t from, int32_t to) = nullptr;
  // The engine's characters from..to (0-based) into the document / the document's into the engine.
  bool (*fromengine)(tunidoc* doc, tobjectex* engine, int32_t from, int32_t to) = nullptr;
  bool (*toengine)(tobjectex* engine, tunidoc* doc, int32_t from, int32_t to) = nullptr;
};
extern doc__enginehooks doc__engine;
