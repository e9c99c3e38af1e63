#pragma once
// The information view: one row of facts per file, 20 rows a page.
#include <cstdint>
#include <string>

struct App;
struct ImageEntry;

// Kilobytes as the page texts show them: fileSize div 1000 above 10000 bytes, otherwise the
// first three characters of the decimal text of fileSize / 1000 ("5.4", "10", "0.1").
std::string kilobyteText(std::int64_t fileSize);

// "5432(5.4)": the byte count and the kilobytes.
std::string sizeText(std::int64_t fileSize);

// Dots per inch of a resolution in pixels per metre, or "- " when it is 0.
std::string resolutionText(std::int32_t pelsPerMeter);

// "2005/03/07 09：05".
std::string timeStampText(const ImageEntry& e);

// Full entry: list layout, window size and place, then the rows of PageNumber.
void INFOPAGE(App& app);

// Rows entry: page PageNumber of the information list with the current layout.
void INFOROWS(App& app);
