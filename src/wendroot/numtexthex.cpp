// Hex text over byte-string variables. Kept apart from the number text so that code using only
// the text forms does not pull in the byte strings.
#include "wendroot/numtext.h"
#include "wendroot/str.h"

namespace {
// Shared frame: hold both, convert the source's bytes, refill the target, release both.
template <class F>
bool hexbuf(tstrvar source, tstrvar target, F convert) {
  bool ok = false;
  try {
    str__hold(source);
    str__hold(target);
    tstrbase* src = source.str();
    tstrbase* dst = target.str();
    if (src && dst) {
      // Read the source before the target is emptied: both may be one byte string.
      const std::string in = src->text();
      std::string out;
      convert(in, out);
      // An empty paged string reports false for a length change that changes nothing: judge
      // the emptying by the length.
      dst->clear();
      ok = dst->len64() == 0 && (out.empty() || dst->addtext(out));
    }
  } catch (...) {
    ok = false;
  }
  str__release(source);
  str__release(target);
  return ok;
}
}  // namespace

bool txt__hexencodebuf(tstrvar source, tstrvar target, int32_t linewidth, bool upper) {
  return hexbuf(source, target, [&](const std::string& in, std::string& out) {
    num__hexencodeinto(reinterpret_cast<const uint8_t*>(in.data()), in.size(), linewidth, upper, out);
  });
}

bool txt__hexdecodebuf(tstrvar source, tstrvar target) {
  return hexbuf(source, target, [](const std::string& in, std::string& out) {
    num__hexdecodeinto(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
  });
}
