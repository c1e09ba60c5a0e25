// Paths, names and extensions: pure text routines on Windows-form paths ("\" and "/" both separate
// unless a routine says otherwise), the safe-name forms, the unsafe-path check and the portable
// "?:" drive form. Names starting with "@" never denote a file; names starting with "!" belong to
// the RAM disk.
#pragma once
#include <cstdint>
#include <string>

// Parts of a path.
std::string io__folderpart(const std::string& path);   // up to and including the last separator
std::string io__filename(const std::string& path);     // after the last separator
std::string io__lastelement(const std::string& path);  // last folder of a folder path
std::string io__lastpart(const std::string& path);     // io__lastelement, or "?" when empty
std::string io__addslash(const std::string& path);
std::string io__asfolder(const std::string& path);
bool io__noslashend(const std::string& path);
std::string io__shortpath(const std::string& path);

// Scans backward; a stop character (when not 0) ends the scan with false; at the first split
// character: left and right of it, true. Both outputs start empty.
bool io__splitat(const std::string& text, char split, char stop1, char stop2, std::string& left,
                 std::string& right);

// Extensions, never with their point.
std::string io__ext(const std::string& name, bool upper);
std::string io__extlower(const std::string& name);
std::string io__extraw(const std::string& name);
std::string io__extordefault(const std::string& name, const std::string& def, bool upper);
std::string io__extlowerordefault(const std::string& name, const std::string& def);
std::string io__extpart(const std::string& name, bool keep);
std::string io__extwithdot(const std::string& name);
std::string io__removeext(const std::string& name);

// Name tests.
bool io__notspecial(const std::string& name);
bool io__isramprefix(const std::string& name);
bool io__isrampath(const std::string& name);
bool io__isrealfile(const std::string& name);
bool io__isrealfile2(const std::string& name);
bool io__isrealfile3(const std::string& name);
bool io__isfolderattr(uint32_t attributes);
// A real file that the Paint program opens (a picture, by extension), where that program exists.
bool io__canpaint(const std::string& name);
// A real picture or text document, by extension, while at least one printer is listed.
bool io__canprint(const std::string& name);

// Safe names: unsafe characters become "-".
void io__safepath(const std::string& text, bool pathform, std::string& out);
std::string io__safefilename(const std::string& text);

// Unsafe paths (true = unsafe).
bool io__pathcheck(const std::string& path, bool wild);
bool io__badpath(const std::string& path);
bool io__badpathorwild(const std::string& path);

// Portable drive form.
std::string io__toportablepath(const std::string& path);
std::string io__fromportablepath(const std::string& path);
