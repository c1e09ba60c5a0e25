// The player's information procedure and the hooks the shell calls at fixed points of the run.
// Until the player's window and playlist exist the hooks keep their least forms.
#pragma once
#include <string>

void info__app(const std::string& key, std::string& value);
// Any key asked of the whole information chain.
void app__askinfo(const std::string& key, std::string& value);
bool app__savesettingssafe();
void app__hookcreate();
void app__hookremove();
void app__hookclose();
void app__hooktimer();
// Puts the player's information procedure and hooks into the shell's table.
void tw__installhooks();
