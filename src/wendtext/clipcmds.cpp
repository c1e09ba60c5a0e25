// The engine's clipboard commands (copy, cut, paste, paste-replace) with their formats, and the
// backup copy written before a destructive command.
#include "wendgui/clipboard.h"
#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"
#include "wendwin/wendwin.h"

bool ttextcore::clipboardready() {
  if (clip__hasformat(clip__cfworddoc()) || clip__hasformat(clip__cfrtf()) || clip__hasformat(clip__cfrtfastext()) ||
      clip__hasformat(clip__cfwriterdoc()) || clip__hasformat(clip__cftext) || clip__hasformat(clip__cfhtml()))
    return true;
  return clip__hasimage(level == 2);
}

bool ttextcore::plaintext(tstr8* target, int32_t first, int32_t last) {
  if (!target) return false;
  try {
    const int32_t n = len();
    first = num__clamp(first, 0, num__max(n - 1, 0));
    last = num__clamp(last, first - 1, n - 1);
    const uint8_t* cp = chars->pbytes();
    for (int32_t i = first; i <= last; ++i)
      if (charkind(cp[i]) == 1) target->addbyte(cp[i]);
    return true;
  } catch (...) {
    return false;
  }
}

void ttextcore::copy() {
  if (hassel()) copyx(false);
}

void ttextcore::copyall() { copyx(true); }

bool ttextcore::copyx(bool whole) {
  int32_t from = 1, to = len();
  if (!whole) {
    if (!hassel()) return false;
    from = selfirst();
    to = from + sellen() - 1;
  }
  // Every format is made before the clipboard opens, so it is held only while placing them.
  bool opened = false, placed = false;
  tstr8 *doc = str__new(), *text = str__new(), *html = str__new();
  ttextio* io = nullptr;
  try {
    if (doc && text && html && save(doc, "ywd", from, to)) {
      plaintext(text, from - 1, to - 1);
      io = newio(from, to, html);
      if (io) writecfhtml(io);
      // Our own document first, then plain text, then the HTML text of the range, each only after
      // the one before was placed. RTF is not offered: there is no writer for it.
      if (clip__openempty(opened) && clip__place(clip__cfworddoc(), doc->pbytes(), doc->len64(), false)) {
        placed = true;
        if (clip__place(clip__cftext, text->pbytes(), text->len64(), true) && !html->empty())
          clip__place(clip__cfhtml(), html->pbytes(), html->len64(), true);
      }
    }
  } catch (...) {
  }
  obj__freeandnil(io);
  obj__freeandnil(doc);
  obj__freeandnil(text);
  obj__freeandnil(html);
  if (opened) win____CloseClipboard();
  return placed;
}

bool ttextcore::cut() {
  if (!cancut()) return false;
  caretwake();
  caretwake2();
  // Nothing is deleted unless the text reached the clipboard.
  if (!copyx(false)) return false;
  backup("cut");
  dropredo();
  flushundo();
  return deleteselectionrecord();
}

// Deletes the selection as one undo record (the record's write does the deleting) and reports the
// change; false when the record could not be written.
bool ttextcore::deleteselectionrecord() {
  undoinfo.kind = undo__delselection;
  const bool ok = flushundo();
  scrollto = caret;
  caretcolumnflag = true;
  contentchanged();
  changed();
  return ok;
}

bool ttextcore::paste() {
  if (!canpaste()) return false;
  backup("paste");
  return pastex(0);
}

bool ttextcore::pastereplace() {
  if (!canpaste()) return false;
  backup("pastereplace");
  return pastex(1);
}

namespace {

// The smaller of a PNG and a JPEG encoding of an opaque image (the PNG for an image with any
// transparency); false when neither could be made.
bool encodepasted(tbasicimage* image, tstr8* out) {
  std::string error, options;
  tstr8* png = str__new();
  tstr8* jpg = str__new();
  bool ok = false;
  if (png && jpg) {
    if (!img__todata(image, png, "png", error)) png->clear();
    if (!img__hastransparency(image)) {
      if (!img__todata(image, jpg, "jif", error)) jpg->clear();
      if (!jpg->empty() && jpg->len64() < 30000) {
        options = "quality:high";
        if (!img__todataex(image, jpg, "jif", options, error)) jpg->clear();
        if (!jpg->empty() && jpg->len64() < 30000) {
          options = "quality:best";
          if (!img__todataex(image, jpg, "jif", options, error)) jpg->clear();
        }
      }
    }
    const int64_t p = png->empty() ? INT64_MAX : png->len64();
    const int64_t j = jpg->empty() ? INT64_MAX : jpg->len64();
    if (j < p) {
      ok = out->setstr(jpg);
    } else if (p != INT64_MAX) {
      ok = out->setstr(png);
    }
  }
  obj__freeandnil(png);
  obj__freeandnil(jpg);
  return ok && !out->empty();
}

bool isimagedata(tstr8* buffer) {
  std::string code;
  bool b64 = false;
  return img__detect(buffer, code, b64);
}

}  // namespace

bool ttextcore::pastex(int32_t mode) {
  const int32_t keepcaret = caret, keepanchor = anchor;
  bool pasted = false;
  tstr8* buffer = str__new();
  tbasicimage* image = nullptr;
  // Paste-replace empties the document only once a format has given something to put in its place.
  const auto replacefirst = [&]() {
    if (mode == 1) clearkeepundo();
  };
  // A source that reads as no text (an RTF snippet whose body is empty, or that holds only a
  // picture) leaves the next format its turn.
  const auto pastetext = [&](tstr8* data, const std::string& format) {
    return loadreplacing(data, format, 1, mode == 1) && loadedcount > 0;
  };
  const auto takedata = [&](tstr8* data) {
    if (isimagedata(data)) {
      if (!editable() || level < 2) return false;
      replacefirst();
      const int32_t before = len();
      insertimage(data);
      return len() != before;
    }
    return pastetext(data, "");
  };
  try {
    if (buffer) {
      if (clip__getdata(clip__cfworddoc(), buffer) && !buffer->empty()) pasted = takedata(buffer);
      if (!pasted && clip__getdata(clip__cfrtf(), buffer) && !buffer->empty()) pasted = pastetext(buffer, "rtf");
      if (!pasted && clip__getdata(clip__cfrtfastext(), buffer) && !buffer->empty()) pasted = pastetext(buffer, "rtf");
      if (!pasted && clip__getdata(clip__cfwriterdoc(), buffer) && !buffer->empty()) pasted = takedata(buffer);
      if (!pasted && level == 2 && clip__hasimage(true)) {
        image = img__new32(1, 1);
        buffer->clear();
        if (image && clip__getimage(image, true) && encodepasted(image, buffer)) {
          replacefirst();
          const int32_t before = len();
          insertimage(buffer);
          pasted = len() != before;
        }
      }
      if (!pasted && clip__gettextbuffer(buffer) && !buffer->empty()) pasted = takedata(buffer);
    }
  } catch (...) {
    pasted = false;
  }
  obj__freeandnil(image);
  obj__freeandnil(buffer);
  if (!pasted) {
    // Inside the text as it now stands.
    const int32_t n = num__max(len(), 1);
    caret = num__clamp(keepcaret, 1, n);
    anchor = num__clamp(keepanchor, 1, n);
  } else {
    scrollto = caret;
    caretcolumnflag = true;
    contentchanged();
    changed();
  }
  return pasted;
}

// ---- Backups ---------------------------------------------------------------------------------------------

void ttextcore::backup(const std::string& /*command*/) {
  if (!backupson) return;
  tstr8* buffer = str__new();
  try {
    const int32_t need = neededlevel();
    const std::string format = need == 0 ? "txt" : need == 1 ? "yrd" : "ywd";
    if (buffer && save(buffer, format, 1, len())) {
      std::string base = filename.empty() ? std::string() : io__safefilename(io__filename(filename));
      const size_t dot = base.rfind('.');
      if (dot != std::string::npos) base.erase(dot);
      std::string path, error;
      if (io__backupname(base + "." + format, path)) io__writefile(path, buffer, error);
    }
  } catch (...) {
  }
  obj__freeandnil(buffer);
}
