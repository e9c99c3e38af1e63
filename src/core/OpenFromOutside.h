#pragma once
// What the program is given from outside: paths on its command line (a file manager's "Open
// with" passes them), and a file or folder dropped on the folder window.
#include <string>
#include <vector>

struct App;

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string unknownOption;      // the first option that is neither of the two
    std::vector<std::string> paths; // in order; after "--" everything is a path
};

// args without the program's name (the toolkit has taken its own options out).
CommandLine parseCommandLine(const std::vector<std::string>& args);

std::string usageText();
std::string versionText();

// A file URI ("file:///…", "file://localhost/…", "file:/…": what a file manager passes for a
// document's URL, what a drop may carry) as the path it names, percent-decoded to the name's
// bytes; anything else, and a name that exists as given, as it is.
std::string pathOfArgument(const std::string& given);

// A path as the program keeps it: absolute (from the current folder), without "." and ".." steps;
// symbolic links stay as the user named them.
std::string absolutePath(const std::string& path);

// Shows what a path names (an absolute one: the scans change the current folder): a folder in the
// thumbnail window, a picture in the image window with its folder in the thumbnail window. The
// folder becomes the folder list as the folder dialog would make it. A path that is missing or
// unreadable, or a file that is no picture, gets a message naming it and changes nothing. True when
// something was shown.
bool OPENPATH(App& app, const std::string& given);
