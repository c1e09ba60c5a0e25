// The diagnostics report rows.
#include "wendshell/diag.h"

#include <algorithm>

#include "wendroot/clock.h"
#include "wendroot/mem.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/track.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

// Puts a comma before each digit that has a multiple of three digits from itself to the end: for
// 1234567 that is at i = 1 and i = 4, giving 1,234,567.
std::string track__counttext(int64_t value) {
  if (value < 0) return std::string();
  std::string digits = std::to_string(value);
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; i++) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Finds the function's row by name in the binding table on each call, stopping at the first match,
// and calls it only when that row is bound.
int32_t app__guiresources() {
  try {
    int32_t row = -1;
    for (int32_t i = 0; i < win__tablesize && row < 0; i++) {
      int32_t dll = 0, def = 0;
      std::string name, spare;
      win__apientry(i, dll, def, name, spare);
      if (name == "GetGuiResources") row = i;
    }
    if (row < 0 || !win__apiready(row)) return -1;
    return static_cast<int32_t>(win____GetGuiResources(win____GetCurrentProcess(), 0));
  } catch (...) {
    return -1;
  }
}

namespace {

std::string yesno(bool b) { return b ? "Yes" : "No"; }

// The framework's own number text: two decimals (cut), "," between groups of three, "." always,
// whatever the process locale.
std::string twodecimals(double v) { return num__formatdecimals(num__floattotext(v), 2, true); }

std::string tallytext(int32_t v) { return v < 0 ? std::string() : track__counttext(v); }

}  // namespace

// Copies the columns to the outputs and numbers the first one within its section. The sections
// begin after the heading rows 0, 35 and 97, so row 34 shows 34, row 36 shows 1, row 96 shows 61,
// row 98 shows 1 and row 129 shows 32. Headings and rows with an empty first column get no number,
// and neither does row 0.
void track__fillrow(const std::string& col1, const std::string& col2, const std::string& col3, bool heading,
                    const std::string& col4, int32_t row, bool numbered, bool& outheading, std::string& out4,
                    std::string& out3, std::string& out2, std::string& out1) {
  outheading = heading;
  out1 = col1;
  out2 = col2;
  out3 = col3;
  out4 = col4;
  if (numbered && !heading && !col1.empty()) {
    int32_t n = row;
    if (row >= 98)
      n = row - 97;
    else if (row >= 36)
      n = row - 35;
    if (n != 0) out1 = std::to_string(n) + ". " + col1;
  }
}

void track__fillrowtext(const std::string& col1, const std::string& col2, bool heading, int32_t row, bool numbered,
                        bool& outheading, std::string& out4, std::string& out3, std::string& out2,
                        std::string& out1) {
  track__fillrow(col1, col2, "", heading, "", row, numbered, outheading, out4, out3, out2, out1);
}

void track__fillrowpair(const std::string& col1, const std::string& col2, int32_t row, bool numbered,
                        bool& outheading, std::string& out4, std::string& out3, std::string& out2,
                        std::string& out1) {
  track__fillrowtext(col1, col2, false, row, numbered, outheading, out4, out3, out2, out1);
}

// Looks up the row's own name for the first column; an empty name also leaves the row without a
// number, since track__fillrow numbers only named rows.
void track__fillrowvalue(const std::string& value, int32_t row, bool numbered, bool& outheading, std::string& out4,
                         std::string& out3, std::string& out2, std::string& out1) {
  std::string name;
  track__rowname(row, name);
  track__fillrowpair(name, value, row, numbered, outheading, out4, out3, out2, out1);
}

// Builds a row in one of three ways: heading rows fill all columns and return, rows 1 to 19 put
// one value in v and share the fill after the switch, and the remaining rows read the usage
// counters. The row count is set and the columns are cleared before anything can throw, so a
// caller has the count even when the result is false.
bool track__reportrow(int32_t row, bool numbered, int32_t& rowcount, bool& heading, std::string& col4,
                      std::string& col3, std::string& col2, std::string& col1) {
  rowcount = 130;
  heading = false;
  col1.clear();
  col2.clear();
  col3.clear();
  col4.clear();
  try {
    // A row out of range is not refused but moved to the nearest end: -5 gives the first heading
    // and 400 gives row 129.
    row = std::clamp(row, 0, 129);
    const app__hooktable& h = app__hooks();
    std::string name;
    track__rowname(row, name);
    // Takes the columns in reading order, while the outputs are passed on from the fourth to the
    // first as track__fillrow expects. It uses the clamped row, so it must stay below the clamp.
    auto fill = [&](const std::string& c1, const std::string& c2, const std::string& c3, bool head,
                    const std::string& c4) {
      track__fillrow(c1, c2, c3, head, c4, row, numbered, heading, col4, col3, col2, col1);
    };
    std::string v;
    switch (row) {
      case 0:
        track__fillrowtext("Overview", "Quantity", true, row, numbered, heading, col4, col3, col2, col1);
        return true;
      case 35:
        fill("Core", "Load", "Create", true, "Free");
        return true;
      case 97:
        fill("GUI", "Load", "Create", true, "Free");
        return true;
      case 1:
        // The elapsed time is held at 0 or more, so a clock that reads earlier than the start time
        // does not yield a negative duration.
        v = time__durationtext(false, false, true, std::max<int64_t>(0, time__ms64() - appstarttime), true, true, " ");
        break;
      case 2:
        app__aboutpart(0, true, v);
        break;
      case 3:
        app__aboutpart(3, true, v);
        break;
      case 4:
        h.guiaccessstatus(false, v);
        break;
      case 5:
        // The scale is a factor, so 1.25 is shown as 125%.
        v = std::to_string(num__roundtoint(static_cast<long double>(h.guiscale()) * 100)) + "%";
        break;
      case 6:
        v = yesno(appdpiaware);
        break;
      case 7:
        v = yesno(apppackaged);
        break;
      case 8:
        app__msixtagsreport(v);
        if (v.empty()) v = "<none>";
        break;
      case 9: {
        const int32_t g = app__guiresources();
        // The -1 for an unavailable function must be caught here, because track__counttext would
        // turn it into an empty text.
        v = g < 0 ? "-" : track__counttext(g);
        break;
      }
      case 10:
        v = track__counttext(win__dllsloaded()) + " / 22";
        break;
      case 11:
        v = track__counttext(win__procsfound()) + " / " + track__counttext(win__apicount());
        break;
      case 12:
        v = track__counttext(win__totalcalls());
        break;
      case 13:
        v = track__counttext(h.fdhandlesused()) + " / " + track__counttext(h.fdhandlelimit());
        break;
      case 14:
        v = twodecimals(h.fdpixelrate()) + " mps";
        break;
      case 15:
        v = twodecimals(h.fdframerate()) + " fps";
        break;
      case 16:
        v = track__counttext(mem__inuse());
        break;
      case 17:
        v = track__counttext(mem__pointers());
        break;
      case 18:
        v = track__counttext(mem__createcalls());
        break;
      case 19:
        v = track__counttext(mem__freecalls());
        break;
      // Covers rows 20 to 34, 36 to 96 and 98 to 129. The columns hold the name, the current
      // count, the tally read with true and the tally read with false, which stand under Load,
      // Create and Free in the two lower sections.
      default: {
        if (name.empty()) return true;  // rows without a counter come out blank
        const int32_t count = track__count(row);
        // A negative count needs its sign added by hand, as track__counttext returns nothing below
        // zero: -1234 becomes -1,234. Widening to 64 bits before negating keeps the lowest 32-bit
        // value from overflowing. Negative tallies stay blank through tallytext.
        fill(name, count < 0 ? "-" + track__counttext(-static_cast<int64_t>(count)) : track__counttext(count),
             tallytext(track__tally(row, true)), false, tallytext(track__tally(row, false)));
        return true;
      }
    }
    track__fillrowvalue(v, row, numbered, heading, col4, col3, col2, col1);
    return true;
  } catch (...) {
    return false;
  }
}
