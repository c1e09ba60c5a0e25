// The information chain: every fact about the hosted application and the framework is asked by key.
// The application's own procedure answers first, then the built-in defaults, then each unit, then a
// few keys the chain computes itself. Also the start-up check of the required keys, the about rows
// and the packaged-run service tags.
#pragma once
#include <cstdint>
#include <string>

void app__info(const std::string& key, std::string& value);
void app__infochain(const std::string& key, std::string& value);
void app__infodefaults(const std::string& key, std::string& value);
void app__rootinfo(const std::string& key, std::string& value);
// 1 console, 2 service, 3 GUI; 1 before the boot chose a mode.
int32_t app__infomode();
// Build number: the decimal number after the last ".", at least 0; 0 without a ".".
int32_t app__verbuild(const std::string& version);
void app__checkparams();
void app__checkparam(const std::string& key, bool& ok);
// "name" and "slogan" asked of the application alone.
void app__name(std::string& value);
void app__slogan(std::string& value);
bool app__newinstance();
// About rows 0..5: version, licence, type, codebase, an extra line, the rights notice.
bool app__aboutrow(int32_t row, std::string& caption, std::string& text);
void app__aboutpart(int32_t row, bool wanttext, std::string& value);
bool app__ispackaged();
void app__msixtags(std::string& tags);
void app__msixtagsreport(std::string& text);
bool app__hasmsixtag(char tag);
bool app__tagsinclude(const std::string& tags, char tag);
bool app__knowntag(char tag);
void app__msixtagmissing(const std::string& service, const std::string& tag);
void app__needmiditag(bool usesmidi);
