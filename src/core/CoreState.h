#pragma once
// State of the core subsystem: field names as the system documents them.

struct CoreState {};
