#pragma once
// State of the imaging subsystem: field names as the system documents them.

struct ImagingState {};
