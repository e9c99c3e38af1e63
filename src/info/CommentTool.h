#pragma once
// The "comment" command of the command-line companion: reads or writes the comment of one file
// in a program folder's comment store, through the same routines as the information window.
#include <ostream>
#include <string>
#include <vector>

// args: PATH [TEXT]. Without TEXT the comment of PATH is printed (with a line end); with TEXT it
// is stored ("" empties it). A relative PATH is taken from the current folder, since the store
// keys files by their full path. Returns the exit status: 0 done, 1 refused or failed, 2 misuse.
int COMMENTCOMMAND(const std::string& storeFolder, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err);
