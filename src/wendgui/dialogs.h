// The window system's ready-made modal message windows: the query, the information and error
// windows, the timed notice, the one-line text query, the text editor and the find dialog. The
// `tbasicsystem` members (system.h) work out the arguments of each short form; the windows are
// built from the controls unit's classes, which fills this seam when it starts. The start form
// shows nothing and answers false, as when the modal loop refuses to run.
#pragma once
#include <cstdint>
#include <string>

class tbasicsystem;
class tobjectex;
class tstr8;

struct gui__dialogseam {
  bool (*queryfull)(tbasicsystem* s, const std::string& title, const std::string& text, int32_t okseconds,
                    int32_t cancelseconds, int32_t height, int32_t width, const std::string& okcaption,
                    const std::string& cancelcaption) = nullptr;
  bool (*showmessagefull)(tbasicsystem* s, const std::string& title, const std::string& text, bool information,
                          int32_t closeseconds, int32_t height, int32_t width, const std::string& closecaption,
                          bool withicon) = nullptr;
  bool (*shownotice)(tbasicsystem* s, const std::string& text, int32_t seconds) = nullptr;
  bool (*querytextex)(tbasicsystem* s, std::string& text, int32_t icon, bool password, int32_t widthpercent,
                      const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                      const std::string& label, const std::string& title) = nullptr;
  bool (*editbuffer)(tbasicsystem* s, tstr8* buffer, int32_t extravalue, int32_t widthfactor, int32_t heightfactor,
                     const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                     const std::string& title, bool secondfont, bool readonly, int32_t extraflag) = nullptr;
  bool (*finddialog)(tbasicsystem* s, tobjectex* target, std::string& text) = nullptr;
};
void gui__setdialogseam(const gui__dialogseam& d);
const gui__dialogseam& gui__dialogs();
