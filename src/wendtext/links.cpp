// Opening addresses from document text (see links.h).
#include "wendtext/links.h"

#include "wendwin2/system.h"

namespace {

bool startsnocase(const std::string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return s.size() > i;
}

}  // namespace

bool doc__safeaddress(const std::string& address) {
  if (!startsnocase(address, "http://") && !startsnocase(address, "https://") && !startsnocase(address, "mailto:"))
    return false;
  for (const char ch : address) {
    // Unsigned, so bytes from 128 up, as in UTF-8 text, don't turn negative and fall under the c
    // <= 32 test.
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c <= 32 || c == 127 || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
  }
  return true;
}

bool doc__openaddress(const std::string& address) {
  if (!doc__safeaddress(address)) return false;
  sys__shellopen(address, "");
  return true;
}
