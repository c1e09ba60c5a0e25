// The image viewer: one picture in a control, loaded from a file name (or from bytes an owner hands
// over) on the timer, fitted into the client area by one of six fit modes, played cell by cell when
// animated, cross-faded from the picture shown before, and described in one line (cell size, bits,
// cells, colours). A press on its left or right 30 % reports a zone for previous/next browsing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendgui/control.h"

class trawimage;
class tstr8;
class timagebase;
struct timgsteps;

// (sender, zone): 2 left, 1 right, 0 middle.
using tzoneevent = tdelegate<void(tobjectex*, int32_t)>;

class tbasicimgview : public tbasiccontrol {
 public:
  int64_t nextfadestep = 0;
  int64_t nextcellstep = 0;
  int64_t nextoldcellstep = 0;
  int64_t nextsourcecheck = 0;
  trawimage* image = nullptr;
  trawimage* oldimage = nullptr;
  // The composed client area. Kept at 24 bits: drawn whole at full opacity, its colours land
  // exactly (a 32-bit picture would be blended by its own alpha once more on the way out).
  trawimage* canvas = nullptr;
  std::string loadedsource;
  std::string source;  // "1" or "0" (animation wanted), then the file name
  // Picture bytes handed over by the owner: loaded when its first user field is 1, with the
  // animation request taken from its second.
  tstr8* sourcebuffer = nullptr;
  int32_t zone = 0;
  int32_t repaintseen = 0, repaintrequest = 0;
  int32_t loadcount = 0;
  int32_t backoverride = 0x1FFFFFFF;
  int32_t fitmode = 0;
  int32_t fadespeed = 15;
  int32_t fadelevel = 0;
  bool ready = true;
  bool loadpending = false;
  bool animate = true;
  bool countcolors = false;
  bool loading = false;
  bool sourcechanged = false;
  tnotifyevent onload;
  tzoneevent onzone;
  int32_t cellwidth = 0, cellheight = 0;
  int32_t delay = 0;
  int32_t bits = 0;
  int32_t cellcount = 0;
  int32_t colors = 0;
  uint64_t sourcesize = 0;
  std::string sourcename;
  std::string info;
  bool fastanimation = false;
  // Why the last file was not loaded ("" when it was, or when there was nothing to load).
  std::string refusal;
  // A large picture being read a slice per timer run (its file's bytes, then its rows), and the
  // image it goes into until it is done.
  timgsteps* stepping = nullptr;
  trawimage* stepimage = nullptr;
  // The file's bytes of a reading given up for a new source: freed a share per timer run.
  std::vector<std::string> dropped;

  const char* classname() const override { return "tbasicimgview"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool mouse() override;

  void setsource(const std::string& filename, bool animated);
  void clearsource() { setsource("", false); }
  // Composes the picture into a caller's 24- or 32-bit surface given as a table of row addresses
  // (width x rows); with any of them missing, into the control. False when nothing was composed.
  bool render(uint8_t* const* rows, int32_t width, int32_t rowcount, int32_t surfacebits);

  // A picture the viewer can draw: valid, 8, 24 or 32 bits, and more than 1 x 1.
  static bool drawable(timagebase* picture);

 private:
  void testsource(int64_t now, bool& due);
  void load(bool frombuffer);
  void finishload(bool ok, bool wantcells, int32_t ownwidth, int32_t ownheight);
  void keepshown();
  bool startstepping(const std::string& name, const std::string& head, int64_t size);
  int32_t readsource(int64_t until);
  bool stepsource(int64_t until);
  void endstepping(bool later = false);
  bool step(trawimage* picture, int64_t now, int64_t& next);
  int32_t background();
  void compose(uint8_t* const* rows, int32_t width, int32_t height, int32_t surfacebits, int32_t back);
};

// The largest file the viewer reads: more than this cannot hold a picture within the image
// library's caps, so it is refused before anything is read.
int64_t imgview__maxfilesize();

// Registers the viewer with the control factories (`newimgview`).
void ctl__registerimgview();
