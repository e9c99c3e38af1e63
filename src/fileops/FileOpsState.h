#pragma once
// State of the fileops subsystem: field names as the system documents them.

struct FileOpsState {};
