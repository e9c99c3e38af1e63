#pragma once
// State of the thumbs subsystem: field names as the system documents them.

struct ThumbState {};
