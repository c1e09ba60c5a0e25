// The player's playlist: its entries, the view of them that the playlist list shows (the entries
// whose names match the view filter), a one-step undo that swaps, the playlist commands by name
// with their can-queries, and playlists exchanged with files and the clipboard as extended M3U
// text. Entries are playlist records (wendsnd/m3u.h) with absolute file names. A list costs its
// records and little more: the view holds entry numbers, not records, and the undo copy is told
// from the entries until an edit needs it apart (see undoform).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wendroot/obj.h"

class tstr8;
class tbasicmenu;
class tbasicsystem;
struct tlistitem;

constexpr int32_t track__playlist = 84;

class tplaylist : public tobjectex {
 public:
  tstr8* undocopy = nullptr;  // the entries as they were at the last checkpoint, when held apart
  tstr8* entries = nullptr;   // the playlist, in order
  bool checkpointexists = false;
  std::string openname;       // last name used by "open"
  std::string savename;       // last name used by "save"
  std::string viewfilter;     // "*.ext;" masks; empty: every entry is in the view
  std::string addmasks;       // masks an entry's file must match to be added at all
  tbasicmenu* list = nullptr;
  int32_t openformatindex = 0;
  int32_t savedposition = 0;  // the list's current index at the last checkpoint
  int32_t changecounter = 0;  // raised at every view rebuild (the view: the entries that pass the
                              // view filter, rebuilt, never edited)
  int32_t lastrefused = 0;    // entry lines the last load could not add

  const char* classname() const override { return "tplaylist"; }
  void create();
  void destroy() override;

  // ---- the bound list
  void bindlist(tbasicmenu* l);
  bool bound() const { return list != nullptr; }
  bool iteminfo(tobjectex* sender, int32_t n, tlistitem& item);
  void synclist();
  int32_t currentindex() const;
  void selectindex(int32_t index);

  // ---- entries and view
  void setfilter(const std::string& masks);
  void setaddmasks(const std::string& masks) { addmasks = masks; }
  void rebuildview();
  int32_t count() const;
  int32_t viewcount() const;
  bool entry(int32_t index, int32_t& length, std::string& title, std::string& name) const;
  bool viewentry(int32_t index, int32_t& length, std::string& title, std::string& name) const;
  // The entry that view row `index` shows, or -1.
  int32_t entryofview(int32_t index) const;
  void checkpoint();
  bool swapundo();

  // ---- commands by name ("new", "cut", "cancut", ...); unknown names answer true
  bool command(const std::string& name, std::string& error);
  bool cannew() { return true; }
  bool canclear() { return true; }
  bool canopen() { return true; }
  bool cancut();
  bool cancopy() { return cancut(); }
  bool cancopyall();
  bool canpaste();
  bool canreplace() { return canpaste(); }
  bool canundo() const { return checkpointexists; }
  bool cansave() const { return count() > 0; }
  bool canaddfile() const { return true; }
  bool newlist(std::string& error);
  bool clear(std::string& error);
  bool cut(std::string& error);
  bool copy(std::string& error);
  bool copyall(std::string& error);
  bool paste(std::string& error);
  bool replace(std::string& error);
  bool undo(std::string& error);
  bool open(std::string& error);
  bool save(std::string& error);

  // ---- clipboard, files and drops
  bool copytoclipboard(bool all, bool cut, std::string& error);
  bool pastefromclipboard(bool replace, std::string& error);
  bool addfile(const std::string& name, std::string& error);
  bool adddropped(int32_t length, const std::string& title, const std::string& name);
  bool loadm3u(tstr8* text, int32_t index, const std::string& basename, bool replace);
  bool loadfromfile(const std::string& name, int32_t index, bool ask, bool checkpoint, std::string& error);
  bool openprompt(std::string& error);
  bool savetofile(const std::string& name, bool ask, std::string& error);
  bool saveprompt(std::string& error);
  // Extended M3U text of records first..last of a record buffer; names relative to the folder of
  // `basename` when it is given, else as stored. A file names each entry so that it finds the same
  // file later: when every line is plain ASCII naming its file's own name exactly (relative where
  // that reads back as the same path, else whole), the text is 1252 as the names are kept;
  // otherwise it is UTF-8 (no byte order mark) naming each file by its path on disk, relative with
  // "/" where the file lies below the list's folder or beside it, else rooted ("/..."), and as a
  // file URI where that path is no UTF-8 or holds a "\", a control character or a closing blank.
  // `realnames`, when given, keeps each file's own name from the first time it was asked for (an
  // empty name: none), so a list is asked once per run (each name is a look at the disk) and keeps
  // naming the file its entry named then.
  // Shown names and the own names kept for them, packed in one run of bytes with a table of
  // places: a name costs its bytes and a few more, not a string and a node of its own each (an own
  // name that is the shown name's bytes as a path on disk, "C:\a\b.mp3" as "/a/b.mp3", is kept as
  // a mark), so the names of a long list stay a small part of what its records take.
  class realnamecache {
   public:
    // The own name kept for a shown name (empty: it has none): false when none is kept.
    bool find(std::string_view shown, std::string& real) const;
    // Keeps the own name of a shown name not kept yet.
    void add(std::string_view shown, std::string_view real);
    size_t size() const { return count_; }
    void clear();

   private:
    size_t slotof(std::string_view shown) const;  // its place in the table, or the empty one it takes
    std::string_view shownat(uint32_t at) const;
    std::string names_;            // per name: the shown name, a zero byte, the own name, a zero byte
    std::vector<uint32_t> slots_;  // where each name begins in names_, plus one (0: an empty place)
    size_t count_ = 0;
  };
  static bool m3utext(tstr8* source, int32_t first, int32_t last, const std::string& basename, tstr8* out,
                      realnamecache* realnames = nullptr);

  bool hasgui() const;
  tbasicsystem* gui() const;

 private:
  // How the undo copy is held. A checkpoint takes no copy: until an edit needs one, the undo copy
  // is told from the entries, as their first `undocount_` records (what a checkpoint leaves, and
  // appends keep), or as the entries with `undorecord_` put back at `undoindex_` (after a cut), or
  // without their record `undoindex_` (after undoing a cut). So an Add, a paste or a cut, and their
  // undo, cost a record instead of a second list, and a clear or a load moves the list aside.
  enum class undoform { apart, prefix, withrecord, withoutrecord };
  undoform undoform_ = undoform::apart;
  int32_t undocount_ = 0, undoindex_ = 0;
  std::string undorecord_;

  std::vector<int32_t> viewmap_;  // the view: the entry index of each of its rows
  realnamecache realnames_;       // the files' own names, for saves
  // Makes `undocopy` hold the undo copy itself, before an edit the form in use would not survive.
  void holdundoapart();
  // Before records are appended to the entries.
  void beforeappend();
  void clearentries();
  // Offers `file` to the open or save prompt: 1 when a name was chosen (now in `file`), 0 when
  // there is nothing to do (no window system, or the user cancelled), -1 when no prompt exists.
  int32_t prompt(bool save, std::string& file, std::string& error);
  bool removeentry(int32_t index);
};

// The user's music folder, else the home folder (with its trailing separator); empty when the
// shell can name neither.
std::string playlist__musicfolder();
// The folder "Untitled.m3u" starts in: the user's music folder, else the home folder, else the
// temporary folder (never the file-system root).
std::string playlist__defaultname();
