// The rich-text engine: a document as three byte planes of equal length (Windows-1252 characters,
// and the low and high byte of each character's slot number), 1,000 style slots sharing a cache of
// 1,000 font objects, 1,000 image slots, the typing style and the document defaults, incremental
// layout into lines, caret and selection with the primitive edits, and the undo store on disk.
//
// Positions are 1-based (1..n, n = len(), the closing line feed included); lines are 0-based. The
// text always ends with a line feed. Everything runs on the main thread. The engine is driven, not
// self-timed: edits queue layout requests that the owner's update tick works off.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "wendroot/area.h"
#include "wendroot/num.h"
#include "wendroot/obj.h"
#include "wendroot/str8.h"
#include "wendtext/undostore.h"

class tbasicimage;
class ttextio;
class tunidoc;
class tdynamicstring;

inline constexpr int32_t text__nocolor = 0x1FFFFFFF;  // no colour
inline constexpr int32_t text__slots = 1000;          // style slots, font entries and image slots
inline constexpr int32_t text__white = 0xFFFFFF;

// One style slot (also the typing style, whose font entry is unused). An empty font name marks a
// free slot.
struct ttextinfo {
  std::string fontname;
  int32_t size = 0;  // points, 4..300 in a used slot
  uint8_t bold = 0, italic = 0, underline = 0, strikeout = 0;
  int32_t color = 0;                 // RGB, red in the low byte
  int32_t highlight = text__nocolor;  // background behind the characters
  int32_t color2 = text__nocolor;     // second colour: kept and saved, not painted
  uint8_t align = 0;                  // 0 left, 1 centre, 2 right (a paragraph property)
  uint16_t fontentry = 0;             // font-cache entry drawing the slot
};

// One image slot: the picture's file bytes as given, the decoded picture and the room it takes.
struct ttextimage {
  tstr8* data = nullptr;  // made on first use; empty = free slot
  tbasicimage* image = nullptr;
  uint8_t transparent = 0;
  int32_t width = 1, height = 1;
  uint8_t scale = 0;     // saved and loaded with documents; unused by the engine
  int32_t picture = -1;  // built-in picture number, -1 = none
};

// One measured character.
struct tcharinfo {
  uint8_t c = 0;
  int32_t kind = 0;  // 0 control, 1 text, 2 picture
  int32_t slot = 0;  // 0..999
  int32_t fontentry = 0;
  int32_t width = 0, height = 0, capheight = 0;
};

// A point of a line from which widths are summed instead of from the line's start: every
// text__markstep characters of a line the layout pass notes its state before that character, so a
// long line (a no-wrap document of one line, say) is measured, edited and painted near the caret
// without walking it from its start.
struct twidthmark {
  int32_t pos = 0;        // the character the state stands before
  int32_t linestart = 0;  // the first character of its line
  int64_t x = 0;          // the widths of linestart..pos - 1
  int32_t a = 0, d = 0;   // the highest cap height and the deepest descent of linestart..pos - 1
  uint8_t previous = 0;   // the character at pos - 1
};
inline constexpr int32_t text__markstep = 1024;

// The measuring cache: one style's font metrics and a width per byte value.
struct tcharcache {
  int32_t slot = -1, entry = -1;
  int32_t height = 0, capheight = 0;
  int32_t widths[256] = {};
};

class ttextcore : public tobjectex {
 public:
  // ---- Fields (in declared order) ----------------------------------------------------------------
  bool headless = true;        // no font objects; measuring uses the fallback font; closedoc queues nothing
  bool layoutqueueoff = false;  // the update tick ignores queued and background layout
  uint8_t htmlflag = 1, mdflag = 1;
  tstr8* keyrecord = nullptr;
  std::string forcedfont;        // replaces every slot's font name when not empty
  int32_t fontsizemode = -1;     // -1 slot sizes; 0 first UI size; 1 second UI size; above 1 that size
  int32_t settingsstampseen = 0;  // the GUI's settings stamp at creation
  int32_t level = 2;             // 0 plain, 1 styled, 2 full
  int32_t fonthandles[text__slots] = {};
  std::string fontkeys[text__slots];
  tstr8* chars = nullptr;  // the three planes
  tstr8* stylelo = nullptr;
  tstr8* stylehi = nullptr;
  tmultiundoinfo undoinfo;
  tstr8* linex = nullptr;  // line arrays: x offset, top, height, baseline, first position
  tstr8* linetop = nullptr;
  tstr8* lineheight = nullptr;
  tstr8* linebase = nullptr;
  tstr8* linefirst = nullptr;
  int32_t linecapacity = 0;
  ttextinfo typing;
  std::string viewsignature;
  int32_t caret = 1, anchor = 1;
  int32_t pagewidthmm = 210, pageheightmm = 297, dotsperinch = 95;
  int32_t widestline = 0;
  int32_t docwidthpx = 800, docheightpx = 2147483647;
  int32_t pagecolor = 0xFFFFFF;
  int32_t outsidecolor = 0xF0F0F0;
  int32_t defaulttextcolor = 0;
  bool systemscheme = false;
  int32_t selectioncolor = 0xFFC388;
  int32_t themecolor2 = 0xA00000;
  int32_t viewwidth = 800, viewheight = 600;
  int32_t pagebordercolor = 0x989898;
  int32_t toplineindex = 0, topoffset = 0;
  bool layoutchanged = false;
  int32_t caretmoves = 0;
  int32_t hscrollpx = 0;
  bool sizechanged = false;
  int32_t laidheight = 0, linecount = 0, laidpos = 0;
  int32_t repaintcount = 0, changecount2 = 0, contentcount = 0;
  bool repaint = true, painting = false, changedflag = false;
  int64_t nextbglayout = 0;
  int64_t tickstamp1 = 0, tickstamp2 = 0;
  int64_t blinktime = 0, keepvisibletime = 0;
  tstr8* layoutqueue = nullptr;
  tstr8* keyqueue = nullptr;
  tstr8* mousequeue = nullptr;
  // Update tick and painting state (the tick and painting fill these).
  bool standardcmds = true, formatcmds = true;  // shortcut switches: standard commands, formatting
  bool blinkphase = false, caretshown = true, caretdrawn = false;
  int32_t caretcolumn = 0;  // remembered x for moves up and down
  bool focused = true, flag56 = true, readonly = false;
  bool modeflag = false;  // extend the selection (Shift held)
  bool pointerdown = false, pointerright = false;
  int32_t feather = 1;
  bool followfeather = true;
  double zoomseen = 1.0;
  // Live spell marking.
  int32_t spellcontentseen = -2, spellcaretseen = -2, spellkeyseen = -2;
  bool misspelt = false;
  int32_t misspeltfirst = 0, misspeltlast = 0;
  std::string spelllastword;
  int32_t bgchunk2s = 10000, bgchunk5s = 300000, caretahead = 100000, blinkperiod = 500;
  uint8_t cursorshape = 116;
  int32_t scrollto = 0;  // position the next tick scrolls to, 0 = none
  bool caretcolumnflag = false;
  uint8_t landscape = 0;
  int32_t wrapmode = 1;  // 0 none, 1 window, 2 page, 3 page with margins
  bool wrapfixed = false;
  int32_t aligncachepos = -1;
  int32_t aligncachevalue = 0;  // the alignment found at aligncachepos
  int32_t loadedfontcolor = text__nocolor, loadedfontcolor2 = text__nocolor, loadedbgcolor = text__nocolor;
  std::string deffontname = "$fontname";
  int32_t deffontsize = 12, deffontcolor = 0;
  uint8_t links = 1;
  int32_t linespacing = 1;
  bool spellon = false;  // the spell key and live marking may run
  uint8_t backupson = 0;  // backups are written before destructive commands
  std::string filename;
  int32_t id = 0;
  tdelegate<int32_t(const std::string&, int32_t)> themecallback;  // name, default -> colour
  ttextinfo styles[text__slots];
  ttextimage images[text__slots];
  int32_t replacedcount = 0;
  int32_t loadedcount = 0;  // characters the last load placed
  int32_t leftmargin = 0;  // of the current layout pass
  // Width marks of the laid-out lines, in rising position (so their lines' starts rise too); each
  // holds while the characters before it are unchanged.
  std::vector<twidthmark> widthmarks;
  int32_t widthmarkspacing = 1;  // the line spacing the marks' heights were taken with

  const char* classname() const override { return "ttextcore"; }

  // ---- Construction --------------------------------------------------------------------------------
  virtual void create();  // createwith(true)
  virtual void createwith(bool isheadless);
  void destroy() override;

  // ---- Slots and measuring ---------------------------------------------------------------------------
  int32_t style(bool isexplicit, const std::string& fontname, int32_t size, int32_t color, int32_t highlight,
                int32_t color2, bool bold, bool italic, bool underline, bool strikeout, int32_t align);
  int32_t defaultstyle();
  static int32_t clampstyle(int32_t n);
  void preparefont(int32_t entry, bool refresh);
  static bool fontaliaschanged(const std::string& name, std::string& resolved);
  int32_t addimage(tstr8* data, int32_t picture);
  static int32_t charkind(uint8_t c);
  static void resetcharcache(tcharcache& cache);
  bool charinfo(tcharcache& cache, int32_t pos, int32_t multiplier, tcharinfo& info);
  bool charinfo2(int32_t pos, int32_t multiplier, tcharinfo& info);
  void closedoc();
  void closetext();
  int32_t mmtopx(int32_t mm);
  int32_t len() const;
  static bool popblock(tstr8* queue, tstr8* block);
  static uint8_t textcharat(const std::string& text, int32_t pos);
  static void buffertext(tstr8* buffer, std::string& text);
  static int32_t bufferlen(tstr8* buffer);
  static void setbufferlen(tstr8* buffer, int32_t length);
  static void nilthree(tstr8*& a, tstr8*& b, tstr8*& c);
  static bool newthree(tstr8*& a, tstr8*& b, tstr8*& c);
  static void freethree(tstr8*& a, tstr8*& b, tstr8*& c);
  static void dropcontrols(tstr8*& buffer);
  // GUI values read live.
  static int32_t scaledsize(int32_t minimum, int32_t size);
  static int32_t uifontsize();
  static int32_t uifont2size();
  static int32_t fontfeather();
  static int32_t settingsstamp();
  static double zoom();
  static int32_t sharpfont() { return 1; }
  void changed();
  void contentchanged();
  // The slot number at a position (style-high x 256 + style-low, clamped), 0 outside the text.
  int32_t slotat(int32_t pos) const;

  // ---- Layout and scrolling ----------------------------------------------------------------------------
  void queuelayout(int32_t from, int32_t to);
  bool poplayout(int32_t& from, int32_t& to);
  bool layoutpending() const;
  bool layoutdone() const;
  void layoutall();
  void layoutall2();
  void layoutto(int32_t pos);
  int32_t relayoutstart(int32_t pos);
  void relayoutfrom(int32_t pos);
  void relayoutrange(int32_t pos, int32_t count);
  void relayoutall();
  void relayoutcaret();
  void layout(int32_t from, int32_t to, int32_t minlines);
  int32_t ensurelayout(int32_t value, bool byheight);
  void setlinecapacity(int32_t records);
  // The scheduling of the update tick: the merged queue (true when a request was taken) and one
  // background chunk when its time has come (true when it ran). `sincekey` is the time since the last
  // key press in milliseconds.
  bool layoutqueued();
  bool layoutbackground(int64_t now, int64_t sincekey);

  int32_t lineof(int32_t pos);
  int32_t linefind(int32_t pos);
  int32_t linestart(int32_t line);
  int32_t linestartalt(int32_t line) { return linestart(line); }
  int32_t linelen(int32_t line);
  int32_t lineat(int32_t y);
  int32_t lastline() const;
  int32_t clampline(int32_t line) const;
  bool validline(int32_t& line) const;
  int32_t alignat(int32_t pos);
  int32_t posat(int32_t x, int32_t y);
  bool charx(int32_t pos, int32_t& left, int32_t& right);
  // Line records (0 outside the laid-out lines).
  int32_t linexof(int32_t line) const;
  int32_t linetopof(int32_t line) const;
  int32_t lineheightof(int32_t line) const;
  int32_t linebaseof(int32_t line) const;
  int32_t linefirstof(int32_t line) const;
  // The last width mark of the line starting at `first` that stands at or before pos with an x of at
  // most maxx; false when there is none (widths are then summed from the line's start).
  bool widthmark(int32_t first, int32_t pos, int64_t maxx, twidthmark& mark) const;
  // Drops the marks past pos: an edit at pos changes what they were summed over.
  void dropwidthmarks(int32_t pos);

  int32_t wrapwidth();
  int32_t docwidth();
  int32_t docheight();
  void setwrap(int32_t mode);
  int32_t hscroll();
  int32_t hscrollalt() { return hscroll(); }
  void sethscroll(int32_t x);
  int32_t hscrollmax();
  bool hscrollbar();
  int32_t topline() const;
  void settopline(int32_t line);
  int32_t vscroll() const;
  int32_t vscrollmax() const;
  int32_t setvscroll(int32_t y);

  // ---- Caret, selection and editing ---------------------------------------------------------------------
  uint8_t movecaret(int32_t pos, bool keepanchor);
  uint8_t movecaret2(int32_t pos) { return movecaret(pos, false); }
  void setcaret(int32_t pos);
  void setselto(int32_t pos);
  void deselect();
  int32_t selstart() const;
  int32_t selend() const;
  int32_t selfirst() const;
  int32_t sellen() const;
  void caretwake();
  void caretwake2();
  uint8_t takestyle();
  static bool isseparator(uint8_t c);
  int32_t paraend(int32_t pos);
  static void decodekey(int32_t code, bool& ctrl, bool& alt, bool& mode, bool& vkey, int32_t& key, bool& valid);
  int32_t caretoffview();
  void showcaretx();
  void keepcaretx(int32_t pos);

  int32_t fontsize() const { return typing.size; }
  void setfontsize(int32_t size);
  void setfontname(const std::string& name) { typing.fontname = name; }
  bool bold() const { return typing.bold != 0; }
  bool italic() const { return typing.italic != 0; }
  bool underline() const { return typing.underline != 0; }
  bool strikeout() const { return typing.strikeout != 0; }
  void setbold(bool on) { typing.bold = on ? 1 : 0; }
  int32_t highlight() const { return typing.highlight; }
  int32_t align() const { return typing.align; }
  void setalign(int32_t a);
  void resetstyle();
  void resetstylealt() { resetstyle(); }

  void inserttext(const std::string& text) { inserttextex(text, false); }
  void inserttextex(const std::string& text, bool forced);
  void insertbuffer(tstr8* buffer, bool forced);
  void insertimage(tstr8* bytes) { insertimagex(bytes, -1, false, false); }
  void insertimagex(tstr8* bytes, int32_t picture, bool noundo, bool forced);
  void delselection(bool mark);
  void clear() { clearcmd("clear"); }
  void clearkeepundo() { clearcmd("clear2"); }
  void clearall() { clearcmd("clearall"); }
  static bool isclearcmd(const std::string& name);
  void clearcmd(const std::string& name);
  void format(int32_t code);
  void applyformat(int32_t code);

  // ---- Undo ----------------------------------------------------------------------------------------
  bool undoenabled() const { return undoinfo.on; }
  void setundo(bool on);
  void clearundo() { resetundo(true); }
  void resetundo(bool deletefiles);
  bool haspending() const;
  int32_t lastslot() const;
  bool dropredo();
  tstr8* packundo(tstr8* buffer);
  tstr8* unpackundo(tstr8* buffer);
  bool writeundo(int32_t slot, bool forced);
  bool flushundo() { return writeundo(-2, false); }
  bool readundo(int32_t slot, bool undo);
  bool copyundo(int32_t from, int32_t to);
  bool canundo2();
  bool undox();
  bool canredo2();
  bool redox();
  bool canundo() { return canundo2(); }
  bool undo() { return undox(); }
  bool canredo() { return canredo2(); }
  bool redo() { return redox(); }
  // The full path of a slot's record file (empty when the slot has no name).
  std::string undofile(int32_t slot) const;
  // Adds the style slots (bits 0..999) and image slots (bits 1000..1999) named by the records undo
  // and redo can still apply.
  void undoslots(std::bitset<2000>& marks);
  // Adds the slots three planes' slices name: a picture's number is an image slot (bits
  // 1000..1999), any other character's a style slot (bits 0..999).
  static void markslots(std::bitset<2000>& marks, tstr8* c, tstr8* lo, tstr8* hi);

  // ---- Loading and saving ----------------------------------------------------------------------
  // Formats: "txt" (UTF-8), "yrd", "ywd", "dic" (word list), "rtf" (read only), "udoc", "htm" and
  // "html" (written as HTML, read as plain text); an empty format is taken from the content.
  // Mode 0 replaces the document, 1 pastes at the caret with an undo record, 2 inserts at the caret
  // without one; a replacing load reads before it empties the document. False, with nothing
  // changed, when the source cannot be held, the mode is invalid, no reader accepts the source's
  // header or a chunked document gives no character (it is cut short); true otherwise, whatever the
  // reader found.
  bool loadx(tstr8* source, const std::string& format, int32_t mode);
  bool load(tstr8* source, const std::string& format) { return loadx(source, format, 0); }
  // Any byte string (a paged one through a copy), replacing the document.
  bool loadfromx(tstrvar source, const std::string& format);
  bool loadfrom(tstrvar source) { return loadfromx(source, ""); }
  bool pastedata(tstr8* source) { return loadx(source, "", 1); }
  bool insertdata(tstr8* source) { return loadx(source, "", 2); }
  // Replaces the target with the range from..to (1-based, clamped) in the format ("txt" for one that
  // is not a document type); true when the target holds at least one byte.
  bool save(tstr8* target, const std::string& format, int32_t from, int32_t to);
  bool savetobuffer(tstr8* target, const std::string& format) { return save(target, format, 1, len()); }
  bool savetox(tstrvar target, const std::string& format, int32_t from, int32_t to);
  bool saveto(tstrvar target, const std::string& format) { return savetox(target, format, 1, len()); }
  // The buffer set of a save of the range (clamped: from to 1..len, to to from..len).
  ttextio* newio(int32_t from, int32_t to, tstr8* target);
  // The font name and size a styled-text document records for a slot's name and size (the forced
  // name and the font-size mode win; "$fontname" is resolved).
  void docfont(std::string& name, int32_t& size);
  // A UTF-8 text becomes a sorted UTF-8 word list (one word a line, CR LF), in place.
  static bool sortwords(tstr8* buffer);

  // Readers and writers of one load or save.
  void readtxt(ttextio* io);
  void readhtml(ttextio* io) { readtxt(io); }
  void readdic(ttextio* io);
  void readyrd(ttextio* io);
  void readywd(ttextio* io);
  void readunidoc(ttextio* io);
  void writetxt(ttextio* io);
  void writedic(ttextio* io);
  void writeyrd(ttextio* io);
  void writeywd(ttextio* io);
  void writeudoc(ttextio* io);
  void writertf(ttextio* io);
  // An HTML page, and the text of the clipboard's HTML format, of the range.
  void writehtml(ttextio* io);
  void writecfhtml(ttextio* io);

  // Chunks of the binary documents: a 4-byte name (space padded), a signed 32-bit length (low byte
  // first) and the data. putchunk appends one; getchunk reads the one whose header is at the 1-based
  // position (below 1 counts as 1) and moves past it, and is false when no whole chunk is there.
  static bool putchunk(tstr8* buffer, const std::string& name, tstr8* data);
  static bool putchunktext(tstr8* buffer, const std::string& name, const std::string& text);
  static bool putchunkint(tstr8* buffer, const std::string& name, int32_t value);
  static bool getchunk(int64_t& pos, tstr8* buffer, std::string& name, tstr8* data);
  static bool getchunktext(int64_t& pos, tstr8* buffer, std::string& name, std::string& text);

  // Replaces the document with a universal document's characters first..last (0-based, clamped);
  // clear kind 1 clears the history too, 0 keeps it. False when the object is not a universal document.
  bool fromunidoc(tobjectex* doc, int32_t first, int32_t last, int32_t clearkind);
  bool fromunidoc2(tobjectex* doc, int32_t first, int32_t last) { return fromunidoc(doc, first, last, 1); }
  // ---- Editing commands ------------------------------------------------------------------------------
  // Queries: whether each command may run now (the owner greys its buttons and items by them).
  bool editable() const { return !readonly; }
  bool hassel() const { return sellen() > 0; }
  bool canselectall() const { return true; }
  bool cancopyall() const { return true; }
  bool candeleteall() const { return editable() && len() >= 2; }
  bool cancut() const { return editable() && hassel(); }
  bool canpaste() { return editable() && clipboardready(); }
  bool clipboardready();
  bool imagesallowed() const { return level == 2; }
  bool canalign() const { return editable() && level == 2; }
  bool cmdallowed(int32_t code) const;

  void selectall();
  void copy();
  void copyall();
  bool cut();
  bool paste();
  bool pastereplace();
  void deleteall();
  void openlink();
  void setboldx(bool force, bool value);
  void setitalic(bool force, bool value);
  void setunderline(bool force, bool value);
  void setstrikeout(bool force, bool value);
  void normal(bool force);
  void togglehighlight(bool force);
  void uppercase(bool force);
  void lowercase(bool force);
  void setalignx(bool force, int32_t alignment);
  void alignleft(bool force) { setalignx(force, 0); }
  void aligncenter(bool force) { setalignx(force, 1); }
  void alignright(bool force) { setalignx(force, 2); }
  void cyclealign();
  void alignselection();
  // Gives every line feed in from..to the typing style's alignment (no undo record).
  void alignrange(int32_t from, int32_t to);
  bool find(const std::string& text);
  void shortcut(int32_t code);
  std::string wordatcaret();
  int32_t neededlevel();
  void backup(const std::string& command);

  // Clipboard: copy places the range's formats (nothing placed when the clipboard cannot be taken);
  // paste reads the first usable format at the caret (mode 0) or in place of the document (mode 1).
  // copyx answers whether at least one format reached the clipboard.
  bool copyx(bool whole);
  bool pastex(int32_t mode);
  // The text characters of the 0-based range first..last (pictures and controls left out).
  bool plaintext(tstr8* target, int32_t first, int32_t last);

  // Theme colours and view size.
  void setbackcolor(int32_t c);
  void setoutsidecolor(int32_t c);
  void setfontcolor(int32_t c);
  void setsystemscheme(bool on);
  void setselcolor(int32_t c);
  void setcolor2(int32_t c);
  void setbordercolor(int32_t c);
  void setviewwidth(int32_t w);
  void setviewheight(int32_t h);
  void setlevel(int32_t l) { level = num__clamp(l, 0, 2); }
  void setdefaults(const std::string& fontname, int32_t size, int32_t textcolor, int32_t pagecolour,
                   int32_t selcolour, int32_t colour2, int32_t bordercolour);

  // ---- Update tick, input and painting -----------------------------------------------------------
  void queuekey(int32_t code);
  void queuemouse(int32_t x, int32_t y, bool down, bool right);
  bool layoutidle() const { return !layoutpending(); }
  void update();
  void runkey(int32_t key, bool ctrl, bool alt, bool vkey);
  void movex(int32_t kind);
  void deleteright();
  void deleteleft();
  void wheel(int32_t lines);
  int32_t toplinex() const;
  int32_t bottomline() const;
  bool canlineup() const;
  void lineup();
  bool canlinedown() const;
  void linedown();
  bool paint(const tarea& docarea, const tarea& cliparea, int32_t opacity, int32_t bandcolour, int32_t background);
  bool paintguard(bool enter);
  void setfocused(bool on);
  int32_t themecolor(const std::string& name, int32_t def);
  bool refreshpictures();
  void refreshfonts();
  bool linkspan(int32_t pos, int32_t& first, int32_t& last);
  int32_t caretwidth() const;

  // ---- Help tags, word tests and the spell pass --------------------------------------------------
  void loadhelp(bool webpictures, bool raw, tdynamicstring* topics) { helptext(webpictures, raw, "", "", 0, topics); }
  void helptext(bool webpictures, bool raw, const std::string& version, const std::string& name, int32_t unused,
                tdynamicstring* topics);
  uint8_t charat(int32_t pos) const;
  bool inwordx(int32_t pos, int32_t depth);
  bool inword(int32_t pos) { return inwordx(pos, 0); }
  bool wordbreakx(int32_t pos, int32_t depth, bool hyphenbreaks);
  bool wordbreak(int32_t pos, bool hyphenbreaks) { return wordbreakx(pos, 0, hyphenbreaks); }
  void wordspan(int32_t pos, bool hyphenbreaks, int32_t& first, int32_t& last, std::string& text);
  void spellcheck();

  // Commands and tick state.
  std::string lastcaption;       // caption of the last shortcut run, or "Unable"
  bool caretmode = true;         // arrows move the caret; off: they scroll the view
  std::string fontsigseen, fontname1seen, fontname2seen;
  int32_t caretmovesseen = 0;
  bool updating = false;  // an update is running (a modal loop inside it must not start another)
  int32_t spellkeyseen2 = 0;

  // ---- Document types (the full list lives with the loaders) ------------------------------------
  static bool isdoctype(const std::string& extension);

 private:
  // The clear commands' worker: a load that read before it clears keeps the slots it read.
  void clearkeeping(const std::string& name, ttextio* keep);
  // Frees every style slot, font entry and image slot that neither the document, the slots a load
  // read (keep) nor the history names.
  void releaseslots(ttextio* keep);
  bool deletestart(const std::string& command, int32_t kind);
  bool deleteselectionrecord();
  bool lineoffsetwrap(int32_t& w, int32_t& margin, bool& aligned);
  int32_t lineoffset(int32_t p, int32_t contentwidth, int32_t pwidth, int32_t w, int32_t margin, bool aligned);
  bool wordoverflows(tcharcache& cache, int32_t p, int32_t to, int32_t x, int32_t w, int32_t& lookahead);
  void writeline(int32_t line, int32_t xoffset, int32_t top, int32_t height, int32_t base, int32_t first);
  int32_t undoslotindex(int32_t slot) const { return slot + 1; }
  bool acceptsheader(tstr8* source, const std::string& format);
  // loadx's worker; replacing (with mode 1) empties the document, keeping the history, once the
  // source gave characters, and then pastes them.
  bool loadreplacing(tstr8* source, const std::string& format, int32_t mode, bool replacing);
  // Takes what a load read of the page and the styled document's colours.
  void applyread(ttextio* io);
  void readtxtfrom(ttextio* io, tstr8* source);
  bool unidocplanes(tunidoc* doc, int32_t first, int32_t last, ttextio* io);
  void applyunidocpage(tunidoc* doc);
  int32_t udoctextcolor(int32_t color) const;
};

// A headless engine made by create; nil when it cannot be made.
ttextcore* doc__newtextcore();
