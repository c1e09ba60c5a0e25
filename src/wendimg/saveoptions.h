// Image save options: the option text every image writer reads and reports back into, and the
// catalogue of preset choices per file extension offered when a picture is saved.
//
// Option text: items separated by "|"; an item is a key alone ("24bitplus") or a key followed by ":"
// and values separated by ":" ("quality:best", "limitsize64:50000"). Keys compare ignoring ASCII case;
// when several items have the same key the last one counts. A query name is a key, or a key with a
// wanted value ("quality:best") that the item's values must begin with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Values 0..n of the name's item (values is resized to n + 1 and emptied first). True when the name
// is present (with its wanted value, when one is given); an empty name is always present.
bool img__optparse(const std::string& options, const std::string& name, std::vector<std::string>& values,
                   int32_t n);
bool img__optvalues(const std::string& options, const std::string& name, std::vector<std::string>& values,
                    int32_t n);
bool img__opthas(const std::string& options, const std::string& name);
bool img__optpresent(const std::string& options, const std::string& name);
// True when the options hold an item a caller chose: the "info." items the save routines add for
// the writers' own use (the file name) do not count.
bool img__optgiven(const std::string& options);

// Value number index (0..9) of the key, or def when the key is absent, the index is outside 0..9 or
// the value is empty. True when the key is present.
bool img__opttext(const std::string& options, const std::string& key, int32_t index, const std::string& def,
                  std::string& text);
bool img__optint(const std::string& options, const std::string& key, int32_t index, int32_t def, int32_t& value);
bool img__optint64(const std::string& options, const std::string& key, int32_t index, int64_t def,
                   int64_t& value);
bool img__optbool(const std::string& options, const std::string& key, int32_t index, bool def, bool& value);
int32_t img__optintvalue(const std::string& options, const std::string& key, int32_t index, int32_t def);
int64_t img__optint64value(const std::string& options, const std::string& key, int32_t index, int64_t def);

// Building. img__optadd appends an item ("|" between). img__optaddlist appends every non-empty item.
void img__optadd(std::string& text, const std::string& item);
void img__optaddlist(std::string& text, const std::vector<std::string>& items);
// Puts "key:value:..." in front of the options (each value without "|" and ":"); an empty key gives
// the options unchanged. An item of the same key already in the options still counts over it.
void img__optsettext(const std::string& options, const std::string& key, const std::vector<std::string>& values,
                     std::string& result);
// Appends "key:value:..." (decimal values) at the end, so it counts over earlier items of the key.
void img__optsetint(const std::string& options, const std::string& key, const std::vector<int64_t>& values,
                    std::string& result);

// ---- Catalogue ------------------------------------------------------------------------------------
// Switches that turn the catalogue off: every extension, or the extensions matching one of the
// ";"-separated masks (tested as "." + extension). Off and empty unless a caller sets them.
extern bool img__saveoptionsoff;
extern std::string img__saveoptionsmasks;

// Rows for the extension (without its point, any case): count, index clamped to 0..count - 1 (0
// without rows), and that row's caption, help ("|" separates help lines) and option text. With
// loadlast the index is first replaced by the remembered one; without nosave the final index is
// remembered. Unknown extensions: count 0, caption "-".
void img__saveoptions(bool loadlast, bool nosave, const std::string& extension, int32_t& index, int32_t& count,
                      std::string& caption, std::string& help, std::string& options);

// Name of the file that remembers the extension's choice: the extension lower-cased plus ".ia".
// Empty (nothing remembered) unless the extension is 1..16 letters and digits.
std::string img__saveoptionsfilename(const std::string& extension);
