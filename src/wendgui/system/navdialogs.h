// The window system's navigator dialogs: the favourites list, the new-folder prompt and the
// folder-image editor. They are built by a later part of the controls unit, which fills this seam;
// until then each one says it is not available and answers as cancelled (false, nothing changed).
#pragma once
#include <string>

class tbasicsystem;

struct gui__navdialogseam {
  // The favourites list starting from a folder; true with the folder picked.
  bool (*navigatefavourites)(tbasicsystem* s, std::string& folder) = nullptr;
  // A new sub-folder of the folder; true with the folder made.
  bool (*newfolder)(tbasicsystem* s, const std::string& folder, std::string& made) = nullptr;
  // The folder's own picture; true when it changed.
  bool (*editfolderimage)(tbasicsystem* s, const std::string& folder) = nullptr;
};
void gui__setnavdialogseam(const gui__navdialogseam& d);
const gui__navdialogseam& gui__navdialogs();
