// The integer slider: a caption line reading caption, value and unit above a track with a knob.
// A click on the caption line restores the default; dragging or clicking the track changes the
// value; the wheel and the arrow, Home, End and page keys step it. The value lives in the slider,
// in a system setting it is linked to, or behind a value source; the sound modes take the wave
// volume, the MIDI volume or the MIDI transpose of the sound unit as their source.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

// (sender, value, set): asked for the value (set false, the value starting at the default) or
// told a new one (set true).
using tintaccessevent = tdelegate<void(tobjectex*, int32_t&, bool)>;
using tintdefaultevent = tdelegate<void(tobjectex*, int32_t&)>;
using tintchangeevent = tdelegate<void(tobjectex*, int32_t)>;
using tasktevent = tdelegate<bool(tobjectex*)>;
using ttextformatevent = tdelegate<void(tobjectex*, std::string&)>;

class tsimpleint : public tbasiccontrol {
 public:
  static constexpr int32_t nonevalue = (int32_t)0x80000000;
  enum : int32_t { zonenone = 0, zonedefault = 1, zoneslider = 2 };

  int32_t mode = 0;  // 0 plain, 1 wave volume, 2 MIDI volume, 3 MIDI transpose
  int32_t minimum = 0, maximum = 0, default_ = 0, value_ = 0;
  tintaccessevent onvalue;
  tintdefaultevent ondefault;
  tintchangeevent onchange;
  tnotifyevent ondelayedchange;
  tasktevent ondefaultrequest;  // asked before the default is restored; true: handled
  ttextformatevent onformat;
  std::string linkedsetting;
  int32_t settingsseen = 0;
  // The value last changed by following the linked setting: its report only echoes the applied
  // settings, which an owner need not store again (a newer value may be waiting there).
  bool fromsetting = false;
  std::string defaulthint, sliderhint;
  std::string unit;
  std::string separator = "  ";
  std::string captionline;
  int32_t alignment = 1;  // 0 left, 1 centred, 2 right
  int32_t pressedzone = zonenone, hoverzone = zonenone;
  tarea defaultarea{0, 0, -1, -1}, trackarea{0, 0, -1, -1}, knobarea{0, 0, -1, -1}, knobatpress{0, 0, -1, -1};
  int32_t valueatpress = 0;
  bool slidepending = false;
  int64_t knobhighlight = 0;
  int32_t repaintcounter = 0, changecounter = 0, repaintseen = 0, changeseen = 0;
  int32_t sourceseen = nonevalue;
  int64_t nextrepeat = 0, nextcheck = 0, delayedchange = 0;
  // The wave volume is heard of when it changes (snd__watchwavevolume): the sound unit's count of
  // its changes at the last look, and whether that look could listen.
  uint64_t sourcechangesseen = 0;
  bool sourceheard = false;
  int32_t tag = 0;  // an owner's mark (the background manager's sliders carry 100)

  const char* classname() const override { return "tsimpleint"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tsimpleint* createwith(tobjectex* parent);
  virtual tsimpleint* createwithex(tobjectex* parent, bool finish);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  // Whether the value is the wave volume, whose changes the sound unit counts.
  bool countedsource();
  bool heardsource();  // ... and the last look could listen to them
  void paint() override;
  bool mouse() override;

  void aswavevolume() { setmode(1); }
  void setmode(int32_t mode);
  void modeaccess(tobjectex* sender, int32_t& value, bool set);
  void setrange(int32_t minimum, int32_t maximum, int32_t def, int32_t value) {
    setrangeex(minimum, maximum, def, value, "");
  }
  void setrangeex(int32_t minimum, int32_t maximum, int32_t def, int32_t value, const std::string& settingname);
  void setvalue(int32_t v) { setrange(minimum, maximum, default_, v); }
  int32_t value();
  int32_t defaultvalue();
  void storevalue(int32_t v);
  void syncsetting();
  std::string displaytext();
  void restoredefault();
  void stepclick();
  // The caption line, the default mark, the track and the knob for the current size and value.
  void measure();
  int32_t zoneat(int32_t x, int32_t y) const;

 private:
  bool heldhere();
  void step(int32_t by);
};
