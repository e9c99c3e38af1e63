#pragma once
// State of the folders subsystem: field names as the system documents them.

struct FolderState {};
