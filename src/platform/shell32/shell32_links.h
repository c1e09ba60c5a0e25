// Shell links (CLSID_ShellLink through CoCreateInstance: IShellLinkA + IPersistFile), kept as
// freedesktop entries: Save("...\Name.lnk") writes "Name.desktop" in that folder.
#pragma once
#include <string>
#include <vector>

#include "platform/win32.h"

// A Windows command line split into arguments (quotes group, backslashes before a quote escape it).
std::vector<std::string> plat__splitcommandline(const std::string& s);
// One Exec argument of a desktop entry, quoted and escaped as it is stored in the file (UTF-8).
std::string plat__desktopquote(const std::string& arg);
// A text value of a desktop entry, escaped (control characters other than line breaks and tabs dropped).
std::string plat__desktopvalue(const std::string& text);
