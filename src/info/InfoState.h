#pragma once
// State of the info subsystem: field names as the system documents them.

struct InfoState {};
