// A Linux music library as users have them: a real folder made from a table of names (each
// character Windows refuses, "Artist: Title", 1252 accents, Latin Extended, Cyrillic, Greek,
// Japanese, Korean, an emoji, decomposed accents, case pairs, Latin-1 and UTF-8 twins, leading and
// trailing blanks, 255-byte names), each a short WAV tone of its own pitch. The folder lies in the
// temporary folder, shallow enough for 255-byte names to fit a Windows path.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio_testutil.h"
#include "support/testutil.h"

struct tw__namerow {
  std::string linux;  // the name on disk
  std::string win;    // the Windows name the table expects, or empty: any legal, readable name
  int hz = 0;         // the file's tone
};

inline std::string tw__repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

inline const std::vector<tw__namerow>& tw__namerows() {
  static const std::vector<tw__namerow> rows = [] {
    std::vector<tw__namerow> r = {
        {"Why?.wav", "Why\xBF.wav"},
        {"Star*.wav", "Star\xD7.wav"},
        {"Say \"hi\".wav", "Say \x94hi\x94.wav"},
        {"Less<More>.wav", "Less\x8BMore\x9B.wav"},
        {"AC|DC.wav", "AC\xA6" "DC.wav"},
        {"back\\slash.wav", "back`slash.wav"},
        {"Artist: Title.wav", "Artist\xF7 Title.wav"},
        {"Caf\xC3\xA9 cr\xC3\xA8me.wav", "Caf\xE9 cr\xE8me.wav"},
        {"\xC5\x92uvre \xE2\x80\x93 \xE2\x80\x9C" "deux\xE2\x80\x9D.wav", "\x8Cuvre \x96 \x93" "deux\x94.wav"},
        {"Stra\xC3\x9F" "e.wav", "Stra\xDF" "e.wav"},
        {"\xC3\x91" "and\xC3\xBA.wav", "\xD1" "and\xFA.wav"},
        {"\xC5\x82\xC5\x99\xC4\x81\xC5\x91\xC5\x9F.wav", "lraos.wav"},
        {"Dvo\xC5\x99\xC3\xA1k.wav", "Dvor\xE1k~1.wav"},  // the composed "Dvorák" below keeps the plain form
        {"Dvor\xC3\xA1k.wav", "Dvor\xE1k.wav"},
        {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.wav", "Kino.wav"},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1.wav", "Ell\xE1" "da.wav"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C.wav", ""},  // Japanese
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.wav", ""},                          // Korean
        {"\xF0\x9F\x98\x80 smile.wav", "_ smile.wav"},
        {"\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x99\xAA.wav", "\xDCn\xEF" "c\xF8" "d\xE9 _.wav"},
        {"No\xC3\xAB" "l.wav", "No\xEB" "l.wav"},
        {"Noe\xCC\x88l.wav", "No\xEB" "l~1.wav"},  // decomposed: composed first, then told apart
        {"Case.wav", "Case.wav"},
        {"case.wav", "case.wav"},
        {"\xC3\xA9t\xC3\xA9.wav", "\xE9t\xE9~1.wav"},  // UTF-8 twin of the Latin-1 name below
        {"\xE9t\xE9.wav", "\xE9t\xE9.wav"},
        {" leading blank.wav", " leading blank.wav"},
        {"trailing blank.wav ", "trailing blank.wav"},  // Windows drops a blank at the end
        {"semi;colon #1 (live).wav", "semi;colon #1 (live).wav"},
        {"plain.wav", "plain.wav"},
        // 255 bytes on Linux, shorter once in 1252 or Latin letters.
        {tw__repeat("\xC3\xA9", 125) + "x.wav", tw__repeat("\xE9", 125) + "x.wav"},
        {tw__repeat("\xD0\x94", 125) + "x.wav", tw__repeat("D", 125) + "x.wav"},
    };
    for (size_t i = 0; i < r.size(); ++i) r[i].hz = 400 + 20 * (int)i;
    return r;
  }();
  return rows;
}

// The table's folder, made once per test program and removed at its end.
struct tw__namesfolder {
  std::string dir;  // Linux path
  bool ok = false;

  static const tw__namesfolder& get() {
    static tw__namesfolder f;
    return f;
  }

 private:
  tw__namesfolder() {
    const char* t = std::getenv("TMPDIR");
    std::string base = (t && t[0] == '/') ? t : "/tmp";
    std::string templ = base + "/twn.XXXXXX";
    if (!::mkdtemp(templ.data())) return;
    dir = templ;
    std::atexit([] { std::filesystem::remove_all(get().dir); });
    for (const tw__namerow& r : tw__namerows()) {
      const std::string tone = tw__fixture("names_tone" + std::to_string(r.hz) + ".wav",
                                           "sox -n -r 48000 -c 2 -b 16 -t wav {out} synth 0.25 sine " +
                                               std::to_string(r.hz) + " vol 0.5");
      std::error_code ec;
      if (tone.empty() || !std::filesystem::copy_file(tone, dir + "/" + r.linux, ec)) return;
    }
    ok = true;
  }
};
