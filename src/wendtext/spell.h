// The spell checker: three word lists ("main.dic", "sup1.dic", "sup2.dic" in the settings folder),
// each a Windows-1252 text of one word per line. A token is misspelt when it looks like a word (not
// a number, an ordinal or a link scheme) and no list knows it, also after a trailing "'s" is
// removed. A missing list file is an empty, loaded list; the lists are never written back here.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wendroot/obj.h"

class tdynamicstring;
class tdynamicinteger;

inline constexpr int32_t track__spell = 83;

class tspell : public tobjectex {
 public:
  tdynamicstring* words = nullptr;  // entry i: a word and its hash
  tdynamicinteger* hashes = nullptr;
  int32_t count = 0;
  int32_t loadcount = 0;
  std::string filename;
  bool readonly = false;
  bool loaded = false;
  bool changedflag = false;

  const char* classname() const override { return "tspell"; }
  // An empty file name is the settings folder's "main.dic". Loads the list.
  void create(bool isreadonly, const std::string& name);
  void destroy() override;

  void clear();
  bool settext(const std::string& text);
  void text(std::string& text) const;
  // Rebuilds the list from the lines of the text: trimmed, without repeats (ASCII case ignored), in
  // the order met or sorted.
  bool add(const std::string& text, bool sort);
  bool load();
  bool save();
  bool changed() const;
  // The first entry equal to the word ignoring ASCII case.
  bool find(const std::string& word, int32_t& index);

 private:
  void setentry(int32_t index, const std::string& word);
  void reindex();
  // (hash, index) of every entry, sorted: the entries of one hash in list order.
  std::vector<std::pair<int32_t, int32_t>> index_;
  bool indexed_ = false;
};

void spell__load();
void spell__unload();
void spell__bumpversion();
int32_t spell__cachekey();
bool spell__isword(const std::string& token);
bool spell__misspelt(const std::string& token);
bool spell__known(const std::string& word);
// list 0 main, 1 first supplement, 2 second supplement.
bool spell__find(const std::string& word, int32_t& list, int32_t& index);
// 0..25 for a first letter A..Z (any case), 26 for anything else.
int32_t spell__bucket(const std::string& word);
// The list of a number (nil until loaded), for diagnostics and tests.
tspell* spell__list(int32_t list);
