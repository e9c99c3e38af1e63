#pragma once
// Drawing of a thumbnail page, and the colours of page texts and cell frames.
#include "ui/Types.h"

#include <cstdint>
#include <string>

struct App;

// The colour code of ColourTable farthest from `background` (sum of the channel distances; the
// first row of the greatest distance wins).
std::uint8_t farthestColourCode(ui::ColorRef background);

// TextColour := the code farthest from the page colour of the current view.
void PICKTEXTCOLOUR(App& app);

// Colour code of the cell frames on a thumbnail page of that background: 15 on the darker and
// saturated backgrounds, 1 otherwise.
std::uint8_t cellFrameColour(ui::ColorRef background);

// Removes ImageList entry idx: the later entries move down one place.
void REMOVEENTRY(App& app, int idx);

// The entries a page drawing goes through from index `first`: a file that fails leaves the
// list, the later ones taking its place. The gap closes once, when the page is done, so that the
// failures of a page move the rest of a large folder's list down once, not once each.
class PageEntries {
public:
    PageEntries(App& app, int first);
    ~PageEntries(); // close()
    PageEntries(const PageEntries&) = delete;
    PageEntries& operator=(const PageEntries&) = delete;

    // The list index of the next file to try (before the gap is closed), -1 when none is left.
    int candidate() const;
    // The candidate failed: it leaves the list.
    void drop();
    // The candidate succeeded: it takes the first free place, whose index is returned.
    int keep();
    // Closes the gap: the later entries move down, ImageCount falls by the files dropped.
    void close();

private:
    App& app_;
    int next_;  // the candidate
    int place_; // where the next kept entry goes
};

// Copies the description of the image just loaded (slot 0) into ImageList entry idx.
void TAKEHEADER(App& app, int idx);

// Removes the last character (a UTF-8 sequence, or one stray byte) of text.
void dropLastCharacter(std::string& text);

// Draws page PageNumber of the thumbnail view (LAYOUT has run): every file of the page decoded
// and scaled into its cell as it comes, files that fail dropped, the page kept in slot 4.
void THUMBPAGE(App& app);
