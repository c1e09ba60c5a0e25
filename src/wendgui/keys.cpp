// Key codes and their names.
#include "wendgui/keys.h"

// Turns raw key events into the program's own codes and turns those codes back into display names.
// gui__mapkey picks a key number by event kind, packs the modifier flags above it and stores them
// in `flags`, so the next event can be compared with them. Enter, Tab, Esc, the F keys and
// Alt+letters make their codes on key up, editing keys, arrows and Ctrl+letters on key down.
// gui__keyname expects a code without flags, so a caller strips them with gui__keyof first.
bool gui__mapkey(char action, int32_t key, bool shift, bool ctrl, bool alt, int32_t& code, int32_t& flags) {
  int32_t c = gui__key_none;
  bool own = true;  // the key has a code of its own
  bool changed = false;
  if (action == 'd' || action == 'u')
    changed = shift != ((flags & gui__keyflagshift) != 0) || ctrl != ((flags & gui__keyflagctrl) != 0) ||
              alt != ((flags & gui__keyflagalt) != 0);
  // Alt wins when both modifiers are held: Left is 100020, Ctrl+Left 110020, and Left with Alt
  // 120020.
  auto arrow = [&](int32_t base) { return base + (alt ? gui__key_altarrow : ctrl ? gui__key_ctrlarrow : 0); };
  switch (action) {
    case 'd':
      switch (key) {
        case 8: c = gui__key_back; break;
        case 33: c = gui__key_prev; break;
        case 34: c = gui__key_next; break;
        case 35: c = gui__key_end; break;
        case 36: c = gui__key_home; break;
        case 46: c = gui__key_delete; break;
        case 37: c = arrow(gui__key_left); break;
        case 38: c = arrow(gui__key_up); break;
        case 39: c = arrow(gui__key_right); break;
        case 40: c = arrow(gui__key_down); break;
        default:
          // Ctrl+Alt is how some keyboards type their third-level characters: with Alt held a
          // letter is never a Ctrl shortcut.
          if (ctrl && !alt && key >= 65 && key <= 90)
            c = 100500 + key;
          else
            own = false;
      }
      break;
    case 'u':
      if (key == 9)
        c = gui__key_tab;
      else if (key == 13)
        c = gui__key_enter;
      else if (key == 27)
        c = gui__key_esc;
      else if (key >= 112 && key <= 123)
        c = gui__key_f1 + (key - 112);
      else if (alt && !ctrl && key >= 65 && key <= 90)  // Ctrl+Alt typed a character: no shortcut
        c = 100800 + key;
      else
        own = false;
      break;
    case 'k':
    case 'p':
      // Character 13 passes whatever the modifiers are and gets a code apart from gui__key_enter,
      // which comes from the key up event.
      if (!ctrl && !alt && key >= 32 && key <= 255)
        c = key;
      else if (key == 13)
        c = gui__key_enterchar;
      else
        return false;
      break;
    default:
      break;
  }
  if (!own) {
    // A key without its own code still counts when it changes the modifiers: pressing Shift
    // reports gui__key_none with flag 1, and its auto-repeat returns false here. A false return
    // leaves `code` and `flags` untouched.
    if (!changed) return false;
    c = gui__key_none;
  }
  int32_t f = (shift ? gui__keyflagshift : 0) + (ctrl ? gui__keyflagctrl : 0) + (alt ? gui__keyflagalt : 0);
  // Shift+Left gives (1 << 24) | 100020 = 16877236, which gui__keyof and gui__keyflagsof split
  // again.
  code = (int32_t)(((uint32_t)f << 24) | ((uint32_t)c & 0xFFFFFF));
  flags = f;
  return true;
}

bool gui__keyname(int32_t code, std::string& text) {
  text.clear();
  if (code >= 0 && code <= 255) {
    text = std::string(1, (char)code);
    return true;
  }
  switch (code) {
    case gui__key_enter:
    case gui__key_enterchar: text = "\r"; return true;
    case gui__key_tab: text = "\t"; return true;
    case gui__key_delete: text = "Delete"; return true;
    case gui__key_back: text = "Back"; return true;
    case gui__key_esc: text = "Esc"; return true;
    case gui__key_left: text = "Left"; return true;
    case gui__key_right: text = "Right"; return true;
    case gui__key_up: text = "Up"; return true;
    case gui__key_down: text = "Down"; return true;
    case gui__key_home: text = "Home"; return true;
    case gui__key_end: text = "End"; return true;
    case gui__key_prev: text = "Prev"; return true;
    case gui__key_next: text = "Next"; return true;
    default: break;
  }
  // F5 is 100105, and 100105 - 100101 + 1 gives back the 5.
  if (code >= gui__key_f1 && code <= gui__key_f1 + 11) {
    text = "F" + std::to_string(code - gui__key_f1 + 1);
    return true;
  }
  if (code >= gui__key_ctrla && code <= gui__key_ctrla + 25) {
    text = std::string("Ctrl+") + (char)('A' + code - gui__key_ctrla);
    return true;
  }
  if (code >= gui__key_alta && code <= gui__key_alta + 25) {
    text = std::string("Alt+") + (char)('A' + code - gui__key_alta);
    return true;
  }
  return false;
}
