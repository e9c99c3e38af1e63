#pragma once
// The context menu MENU3 of an image, in the thumbnail window and in the image window, and the
// sharp view of the shown image on 256-colour screens.
#include "thumbs/ThumbState.h"

struct App;

// The menu for the entry under the pointer (thumbs HoverIndex, already marked by the caller).
// FileOpsState::AnswerByte is 6 when the menu was dismissed, 0 after a command ran; the outcome
// tells the caller whether the choice acted on the marked entries.
PopupOutcome POPUPTHUMB(App& app);

// The menu for the image shown in the image window (open and rename greyed; the sharp view only
// on an 8-bit screen for an image of more than 8 bits per pixel).
void POPUPSHOWN(App& app);

// The shown image reduced to its own 256 colours, full screen on the notice window FORM4, until
// the next press of either mouse button.
void SHARPVIEW(App& app);
