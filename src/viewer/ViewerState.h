#pragma once
// State of the viewer subsystem: field names as the system documents them.

struct ViewerState {};
