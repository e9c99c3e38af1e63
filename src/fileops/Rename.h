#pragma once
// Renaming an image file in the thumbnail window through the edit box EDIT7 over its name.
#include <string>

struct App;

// Opens EDIT7 over the name of ImageList entry index, with the whole name selected.
void RENAMEBEGIN(App& app, int index);

// Carries out the rename typed into EDIT7 (Enter in the box, or a click elsewhere in the
// thumbnail window). A name another listed image has, or No to the extension warning, keeps the
// box open; a refused name closes it with the old name kept.
void RENAMECOMMIT(App& app);

// Base name + lower-cased extension: the form in which listed names are compared.
std::string normalisedName(const std::string& fileName);
