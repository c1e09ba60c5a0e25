// The two dispatchers that move any document object through the formats: reading by sniffed
// format (tunidoc::load) and writing in a named format (doc__convert). Temporaries stand in where a
// step needs a universal document or a text engine that the caller did not give.
#include "wenddoc/docbytes.h"
#include "wenddoc/unidoc.h"
#include "wendio/sniff.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"

namespace {

const char kFailed[] = "Task failed";

// The temporaries of one dispatch, freed at its end.
struct ttemps {
  // Both start null and are made on first request, so a dispatch that never needs one creates
  // none. The destructor frees them on every way out, early returns and exceptions included, so
  // callers must not keep these pointers.
  tunidoc* doc = nullptr;
  tobjectex* engine = nullptr;
  ~ttemps() {
    obj__freeandnil(doc);
    obj__freeandnil(engine);
  }
  tunidoc* newdoc() {
    if (!doc) doc = doc__newunidoc();
    return doc;
  }
  tobjectex* newengine() {
    // Without a registered factory this stays null; engineload and enginesave then answer false,
    // so callers may pass the result straight on.
    if (!engine && doc__engine.newengine) engine = doc__engine.newengine();
    return engine;
  }
};

bool engineload(tobjectex* engine, tstrvar source) {
  return engine && doc__engine.loadfrom && doc__engine.loadfrom(engine, source);
}

bool enginesave(tobjectex* engine, tstrvar target, const std::string& format, int32_t from, int32_t to) {
  return engine && doc__engine.savetox && doc__engine.savetox(engine, target, format, from, to);
}

}  // namespace

// The general sniffer decides first; only when it finds no code is the RTF head tested. Seven
// bytes are needed, six for the head and one for what follows it: "{\RTF1 " gives "RTF", "{\rtf12"
// stays empty.
std::string doc__sniff(tstrvar source) {
  std::string code;
  io__sniff(source, code);
  if (!code.empty()) return code;
  tdocbytes b(source);
  static const char kHead[] = "{\\rtf1";
  if (!b.ok() || b.n < 7) return code;
  for (int i = 0; i < 6; ++i) {
    uint8_t c = b.p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    if (c != uint8_t(kHead[i])) return code;
  }
  const uint8_t c = b.p[6];
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{') code = "RTF";
  return code;
}

// Kind 1 is a universal document, kind 2 a text engine, and 3 or more an object reached through
// its byte string. The sniffed format picks the reader, the kind picks how the result reaches the
// target.
bool tunidoc::load(tobjectex* target, tstrvar source, std::string& error) {
  error = kFailed;
  try {
    const int32_t kind = doc__objkind(target);
    if (kind == 0) return false;
    tstrhold src(source);
    if (!src.held()) return false;
    tobjectex* targetvar = target;
    tstrbase* bytes = kind >= 3 ? target->asbytestring() : nullptr;
    // A byte-string target that is the source itself would be emptied before it is read.
    if (bytes && target == source.obj()) return false;
    // Lowercased because the sniffer answers in capitals, such as "RTF", while the comparisons
    // below use small letters.
    const std::string format = txt__lower(doc__sniff(source));
    ttemps temps;
    std::string e;
    tunidoc* doc = kind == 1 ? static_cast<tunidoc*>(target) : nullptr;
    if (format == "udoc" || format == "rtf") {
      const bool rtf = format == "rtf";
      if (doc) return rtf ? doc->readrtf(source, e) : doc->readudoc(source, e);
      tunidoc* t = temps.newdoc();
      if (!t) return false;
      // The && order matters: the target is written only after the temporary has read the source
      // successfully.
      if (kind == 2) return (rtf ? t->readrtf(source, e) : t->readudoc(source, e)) && t->totextcore(target);
      // The text form's lines are taken as plain text.
      return (rtf ? t->readrtf(source, e) : t->readtext(source, e)) && t->writetext(targetvar, e);
    }
    if (format == "ywd" || format == "yrd") {
      if (kind == 2) return engineload(target, source);
      tobjectex* engine = temps.newengine();
      if (!engineload(engine, source)) return false;
      if (doc) return doc->fromtextcoreall(engine, e);
      return enginesave(engine, targetvar, format, 1, 2147483647);
    }
    // Any other sniffed code, the empty one included, is read as plain text, so an unknown format
    // is no error here, unlike in doc__convert.
    if (doc) return doc->readtext(source, e);
    if (kind == 2) return engineload(target, source);
    tunidoc* t = temps.newdoc();
    return t && t->readtext(source, e) && t->writetext(targetvar, e);
  } catch (...) {
    return false;
  }
}

bool doc__convert(tobjectex* source, tstrvar target, const std::string& format, int32_t from, int32_t to,
                  std::string& error) {
  error = kFailed;
  try {
    const int32_t kind = doc__objkind(source);
    if (kind == 0) return false;
    tstrhold dst(target);
    if (!dst.held()) return false;
    tobjectex* sourcevar = source;
    // The target is cleared before the source is read, so the same object on both sides would lose
    // its content.
    if (kind >= 3 && source == target.obj()) return false;
    tstrhold src(kind >= 3 ? tstrvar(sourcevar) : tstrvar(nullptr));
    if (kind >= 3 && !src.held()) return false;
    const std::string f = txt__lower(format);
    // From here on a failure, even an unsupported format, leaves the target without its old
    // content.
    str__clear(target);
    ttemps temps;
    std::string e;
    tunidoc* doc = kind == 1 ? static_cast<tunidoc*>(source) : nullptr;
    if (f == "udoc" || f == "rtf") {
      const bool rtf = f == "rtf";
      tunidoc* d = doc;
      if (!d) {
        d = temps.newdoc();
        if (!d) return false;
        if (kind == 2 ? !d->fromtextcore(source, from, to, e) : !d->readtextex(sourcevar, e)) return false;
        // The temporary holds only what was just read into it, so the caller's bounds no longer
        // fit; the range becomes the whole of it, 0..119 for a count of 120.
        from = 0;
        to = d->count - 1;
      }
      return rtf ? d->writertf(target, e) : d->writeudoc(target, from, to, e);
    }
    if (f == "ywd" || f == "yrd") {
      if (kind == 2) return enginesave(source, target, f, from, to);
      tobjectex* engine = temps.newengine();
      if (!engine) return false;
      // The range is applied while filling the engine, so the save takes everything from 1 up. A
      // byte-string source is loaded whole instead and cut by the save.
      if (doc) return doc->totextcorerange(engine, from, to) && enginesave(engine, target, f, 1, 2147483647);
      return engineload(engine, sourcevar) && enginesave(engine, target, f, from, to);
    }
    if (f == "txt") {
      if (doc) return doc->writetextrange(target, from, to, e);
      if (kind == 2) return enginesave(source, target, "txt", from, to);
      tunidoc* t = temps.newdoc();
      return t && t->readtext(sourcevar, e) && t->writetext(target, e);
    }
    error = "Unsupported format";
    return false;
  } catch (...) {
    return false;
  }
}
