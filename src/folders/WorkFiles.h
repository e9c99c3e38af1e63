#pragma once
// The program folder's files and the home folder that stands for the whole-drive search.
#include "folders/FolderState.h"

#include <string>

WorkFiles makeWorkFiles(const std::string& programFolder);

// The user's home folder from $HOME without its trailing "/" ("/" when it is the root or unset).
std::string homeFolderFromEnvironment();

// A folder path without its trailing "/" ("/" itself stays "/").
std::string withoutTrailingSlash(const std::string& folder);

// Sets the work-file paths and the home folder; run once at start-up before any folder routine.
void initFolderPaths(FolderState& st, const std::string& programFolder,
                     const std::string& homeFolder);
