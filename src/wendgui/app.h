// The application base: a program's application object derives from it. It owns the program's
// main window system and gives the program three places to hook in: the end of its construction
// (`ready`), the saving of all settings (`savesettings`) and the heartbeat's tick (`tick`).
// Built in two phases: `new T()`, then `createapp`; freed through obj__freeandnil.
#pragma once
#include <cstdint>

#include "wendroot/obj.h"

class tbasicsystem;
class tbasiccontrol;

class tbasicapp : public tobjectex {
 public:
  tbasicsystem* system = nullptr;

  const char* classname() const override { return "tbasicapp"; }
  virtual tbasicapp* createapp(int32_t wantedwidth, int32_t wantedheight);  // 1
  virtual void ready();                                                      // 2
  virtual void extrahook() {}                                                // 3
  virtual void savesettings() {}                                             // 4
  virtual void tick(tobjectex* sender) { (void)sender; }                     // 5
  // When the tick next has work to do while nothing else happens in the program: INT64_MAX for
  // not before some activity, now or earlier for every beat. The base tick does nothing; a
  // program whose tick does timed work overrides this too, or an idle window sleeps past it.
  virtual int64_t tickdue(int64_t now) {
    (void)now;
    return INT64_MAX;
  }
  void destroy() override;

  void hooktick();
  tbasiccontrol* mainscroll();

 private:
  void ontick(tobjectex* sender) { tick(sender); }
  int64_t ontickdue(int64_t now) { return tickdue(now); }
};
