// The file navigator: one folder's crumbs, sub-folders and files in a virtual list read straight
// from the file system's file-list table, a list of favourite folders, and by mode the parts of a
// folder picker or an open or save prompt around them. Owners ask through requests (folder, file,
// reload, sort) that the next timer run applies in a fixed order, and read the result through the
// names by mode (`selname`, `selfolder`, `selkind`, `iteminfo`).
//
// Around the lists: the toolbars by mode and their states, the "nav.*" commands of the toolbars
// and the file list's popup menu, folder history back and forward, the favourites file, the
// formats and typed names of the open and save prompts, and the picture preview (navcmd.cpp).
//
// Field names that clash with operations carry a trailing underscore: `folder_`, `filelist_`,
// `favlist_`, `formatindex_` and the other parts.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

class tbasicedit;
class tbasicimageexts;
class tbasicimgview;
class tbasicmenu;
class tbasictoolbar;
class tmenutitle;
class tdynamicstring;
class tdynamicinteger;
class tstr8;
class tbasicnav;
struct tlistitem;

// Row kinds of the file-list table, as the navigator reports them; 5 = no row.
constexpr int32_t nav__crumb = 0;
constexpr int32_t nav__folder = 1;
constexpr int32_t nav__file = 2;
constexpr int32_t nav__place = 3;
constexpr int32_t nav__heading = 4;
constexpr int32_t nav__none = 5;
// The index that stands for the current row.
constexpr int32_t nav__current = 2147483647;
constexpr int32_t nav__maxformats = 100;

// What `iteminfo` tells of a row.
struct tnavinfo {
  int32_t index = -1;        // the row (the current row when asked for nav__current)
  int32_t current = 0;       // the list's current row
  int32_t rangelength = 0;   // rows selected from the current row on
  int32_t rangeanchor = 0;   // the row the last press anchored
  int32_t crumbcount = 0, foldercount = 0, filecount = 0, itemcount = 0;
  int32_t group = -1;        // 0 crumb or heading, 1 folder or place, 2 file, -1 none
  int32_t groupindex = 0;    // position of the row within its group
  int32_t kind = nav__none;  // the row's kind in the file list (0 for a favourite)
  int64_t size = 0;
  int32_t year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::string name;          // the row's full name, when asked for
};

// A format of the open and save prompts.
struct tnavformat {
  std::string description, key, masks;
  int32_t icon = 0;
};

// (navigator, tab columns, favourites row, bold, caption, value, image, colour, kind, level)
using tnavitemevent = tdelegate<void(tbasicnav*, std::string&, bool, bool&, std::string&, std::string&, int32_t&,
                                     int32_t&, int32_t, int32_t&)>;


class tbasicnav : public tbasiccontrol {
 public:
  int32_t lastkind = 0;
  int32_t listings = 0;
  int32_t folderchanges = 0;
  int32_t favlimit = 100;
  int32_t sort = 0;
  int32_t mode = 0;
  int32_t crumbcount = 0, foldercount = 0, filecount = 0, itemcount = 0;
  std::string refused;  // why the folder listed could not be read (empty when it was)
  int64_t nextpreviewcheck = 0;
  int64_t nextlistcheck = 0;
  tbasicmenu* favlist_ = nullptr;
  tbasicmenu* filelist_ = nullptr;
  tbasicedit* namebox_ = nullptr;
  tbasicedit* formatbox_ = nullptr;         // an edit box in list mode
  tbasicimageexts* optionchooser_ = nullptr;  // the save options of the chosen format
  tbasicimgview* preview_ = nullptr;
  tmenutitle* previewtitle_ = nullptr;
  tmenutitle* nametitle_ = nullptr;
  tmenutitle* formattitle_ = nullptr;
  tbasictoolbar* favtoolbar_ = nullptr;
  tbasictoolbar* navtoolbar_ = nullptr;
  tbasictoolbar* buttonbar_ = nullptr;
  // What synctoolbar last set on each bar it keeps in step (a few at most): the bar, its item
  // count, the favourites bar beside it and the inputs of every button it sets, one bit each. The
  // refresh runs several times a second; the buttons are looked up and set only when one moved.
  struct toolbarsync {
    const tbasictoolbar* bar = nullptr;
    const tbasictoolbar* fav = nullptr;
    int32_t count = -1;
    uint32_t bits = 0;
  };
  toolbarsync toolbarsyncs[4];
  int32_t toolbarsyncnext = 0;
  std::string lastname;
  std::string previewfile;
  std::string historymarker = ":";
  std::string startname;
  std::string lastlisted;
  std::string masksignature;
  std::string lastfolder = "?";
  std::string folder_;
  std::string folderrequest;
  std::string filerequest;
  std::string historyname;
  bool previewsetting = false, previewon = false, previewavailable = false, previewshown = false;
  bool reloadrequest = false;
  tstr8* table = nullptr;
  tdynamicstring* favourites = nullptr;  // favourite folders as stored (portable form)
  tdynamicinteger* favimages = nullptr;  // per favourite: its folder's own picture slot
  tnavitemevent onitemhook;
  tnotifyevent onnavclick;
  int32_t formatindex_ = 0;
  int32_t formatcount = 0;
  tnavformat formats[nav__maxformats];
  std::string commonfolder;
  std::string masks;
  bool keeptop = true, selectfile = false, numberfiles = false, unknowntypes = false, usewindowtoolbar = false;

  const char* classname() const override { return "tbasicnav"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  void controlgone(tbasiccontrol* c) override;
  bool canpopup() override;
  void popup() override;
  void fillpopup(const std::string& name, tstr8* data, int32_t& imageplacement, std::string& memoryname) override;
  bool readsettings(tobjectex* sender, tvars8* store, const std::string& prefix) override;
  bool writesettings(tobjectex* sender, tvars8* store, const std::string& prefix) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  void layout() override;
  void filltoolbar(tbasictoolbar* toolbar) override;
  bool synctoolbar(tbasictoolbar* toolbar) override;
  bool toolbarclick(tbasictoolbar* toolbar) override;
  int64_t idletime() override;
  void astopbar() override;

  // ---- modes
  void setmode(int32_t m);
  tbasicnav* asfavouritesview();
  tbasicnav* asfolderselect();
  tbasicnav* asbrowser();
  tbasicnav* asfolderselectnopreview();
  tbasicnav* asfolderselectfull();
  tbasicnav* asopenprompt();
  tbasicnav* assaveprompt();
  void setcloseonpick(bool on);
  // Which parts a mode shows and what its listing asks for.
  static bool modelistsfiles(int32_t m);
  static bool modelistsfolders(int32_t m);

  // ---- folder and file requests
  std::string folder() const;
  void setfolder(const std::string& f);
  void setfile(const std::string& name);
  void reload();
  void setsort(int32_t n);
  void sethistoryname(const std::string& name);

  // ---- parts, made on first use
  tbasicmenu* filelist();
  tbasicmenu* favlist();
  tbasictoolbar* navtoolbar();
  tbasictoolbar* favtoolbar();
  tbasictoolbar* buttonbar();
  tbasicedit* namebox();
  tbasicedit* formatbox();
  tbasicimageexts* optionchooser();
  tbasicimgview* preview();
  tmenutitle* previewtitle();
  tmenutitle* nametitle();
  tmenutitle* formattitle();

  // ---- rows and names
  int32_t itemindex();
  void setitemindex(int32_t n);
  std::string namebyindexmode(int32_t index, int32_t m);
  std::string namebyindex(int32_t index) { return namebyindexmode(index, 0); }
  std::string selname() { return namebyindex(nav__current); }
  std::string selfolder();
  int32_t selkind();
  bool iteminfo(int32_t index, bool withname, tnavinfo& info);
  bool selinfo(tnavinfo& info) { return iteminfo(nav__current, false, info); }
  // A row of the file list from the table (false when there is none).
  bool readrow(int32_t index, int32_t& kind, int32_t& value, int64_t& size, std::string& text, std::string& name);
  // The favourite's folder (normal form), false outside the list.
  bool favouritefolder(int32_t index, std::string& f);
  // The row provider of both lists.
  bool rowinfo(tobjectex* sender, int32_t index, tlistitem& it);
  // The click handler of the lists and toolbars.
  void navclick(tobjectex* sender);
  // The summary line the heading of a folder listing shows: its counts, or why the folder could
  // not be read.
  std::string summaryline() const;

  // ---- commands (navcmd.cpp)
  bool command(const std::string& code);
  // Adds a named button ("prev", "next", "home", "up", "fav.add" or "add", "fav.edit" or "edit",
  // "fav", "newfolder", "explore", "menu", "refresh", "selectall", "preview", "sep").
  void addnavbutton(tbasictoolbar* bar, const std::string& name);

  // ---- history
  bool canprev();
  bool cannext();
  void goprev();
  void gonext();

  // ---- favourites: "fav.txt" in the settings folder, newest first
  std::string favouritecandidate();
  static std::string favouritesfile();
  void loadfavourites();
  void addfavourite(const std::string& name);
  void editfavourites();

  // ---- formats and typed names of the prompts
  void setformats(const std::string& text);
  int32_t formatindex() const;
  void setformatindex(int32_t n);
  void setformatbyext(const std::string& ext);
  void setformatbyname(const std::string& name);
  void applyformaticon();
  void applyformat();
  void pickformat(tobjectex* sender);
  std::string formatoption(const std::string& given);
  bool focusfilename();
  std::string typedname(const std::string& text, bool withext);
  // A text typed into the name box split into the folder it names and its last part as typed. A
  // path goes from a drive ("C:\Music\a"), from the root of the shown folder's drive ("\Music\a",
  // "/Music/a"), or from the shown folder ("sub\a", "..\a"); a bare name is in the shown folder.
  // The folder is whole, with "." and ".." resolved, "\" between its parts and at its end. False,
  // with the folder part as typed, for a path from the shown folder while none is shown.
  bool typedpath(const std::string& text, std::string& dir, std::string& name);
  // The prompts' file name: the name box's text as a typed name with the format's extension.
  std::string promptname();
  // A folder typed into the name box opens in the prompt and the box is emptied for a name: true
  // when it did.
  bool opentypedfolder();
  void openprompt();
  void saveprompt();

  // ---- preview (the last step of every timer run)
  void previewstep();

 private:
  void arrangeparts();
  void arrangebuttons();
  void maketableparts();
  void routepopups();
  void listfolder();
  void takefilerequest();
  // True when the folder of the typed name exists; otherwise says "Path not found" with it.
  bool typedfolderfound();
  void recordhistory(const std::string& f, int32_t top, int32_t current, bool store);
  tbasicmenu* makelist(const std::string& hint);
  tbasictoolbar* prepared(tbasictoolbar* bar);
  void onpopupbeforefn(tobjectex* sender, const std::string& name, tstr8* data, int32_t& placement,
                       std::string& memory);
  void onpopupfn(tobjectex* sender, const std::string& name, tstr8* data, int32_t& placement, std::string& memory);
  void onpopupafterfn(tobjectex* sender, const std::string& name, tstr8* data, int32_t& placement,
                      std::string& memory);
  bool oncommandbeforefn(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                         int32_t value2);
  bool oncommandfn(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                   int32_t value2);
  bool oncommandafterfn(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                        int32_t value2);
};

// Registers the navigator with the control factories (`newnav`).
void ctl__registernav();
