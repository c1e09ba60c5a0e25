// The file-type table behind the open and save pages: rows of an extension (or a "+"-joined group
// of extensions) and its description, turned into a format list's caption, key and masks; and the
// save-name fix that gives a name the extension its chosen format needs.
#pragma once
#include <string>

// Looks a key up by the text after its last "." (lower case). True when a row was found; with the
// unknown flag an unknown non-empty key is described as "File of type".
bool io__filetype(const std::string& key, std::string& caption, std::string& keyout, std::string& masks,
                  bool unknown);
// Builds caption ("Desc (a;b)"), key and masks ("*.a;*.b") for a description and a row key. True.
bool io__filterentry(const std::string& description, const std::string& rowkey, std::string& caption,
                     std::string& keyout, std::string& masks);
// Makes a save name fit a format list: the first item with a row decides.
void io__fixsaveext(const std::string& name, const std::string& formats, bool append, bool unknown,
                    std::string& out);
// The deciding step of io__fixsaveext for one row key.
void io__filtermatch(const std::string& name, const std::string& ext, const std::string& rowkey, bool append,
                     std::string& out);
// Number of rows and one row (for listings of the known types); false outside the table.
int io__filetypecount();
bool io__filetyperow(int index, std::string& key, std::string& description);
