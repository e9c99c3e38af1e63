// Message boxes, the file, folder and colour dialogs, and modal forms, through the desk.
#include "ui/qt/ToolkitImpl.h"

#include <stdexcept>

namespace ui {

namespace {

// What Escape or the close box answers: the last button.
Answer escapeAnswer(Buttons buttons) {
    // Yes/No has no Cancel button, so No takes its place. The two sets that have one leave the
    // switch for the common return below.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        break;
    }
    return Answer::Cancel;
}

// An open or save dialog for an owner already checked; "" when cancelled or refused.
std::string fileDialog(Toolkit::Impl& impl, DialogKind kind, Handle owner, std::string_view title,
                       std::string_view filterList, std::string_view initialName) {
    DialogRecord r;
    r.kind = kind;
    r.owner = owner;
    r.title = std::string(title);
    r.filters = parseFilterList(filterList);
    r.initialName = std::string(initialName);
    // Tested before the desk is asked, so a refused dialog looks to the caller just like a
    // cancelled one.
    if (impl.dialogsRefused)
        return {};
    std::string path = impl.desk.fileDialog(r);
    // Called after a cancelled dialog too, not only when a path was chosen.
    impl.desk.inputTaken();
    return path;
}

} // namespace

// An owner that no longer exists becomes 0 instead of an error. While dialogs are refused the
// result is the one Escape would give, whatever `preferred` says.
Answer Toolkit::messageBox(Handle owner, std::string_view text, std::string_view title,
                           Buttons buttons, Icon icon, std::optional<Answer> preferred) {
    DialogRecord r;
    r.kind = DialogKind::MessageBox;
    r.owner = exists(owner) ? owner : 0;
    r.text = std::string(text);
    r.title = std::string(title);
    r.buttons = buttons;
    r.icon = icon;
    r.preferred = preferred;
    if (impl_->dialogsRefused)
        return escapeAnswer(buttons);
    const Answer a = impl_->desk.messageBox(r);
    impl_->desk.inputTaken();
    return a;
}

// The owner is checked here because the shared helper copies it into the record as it is.
std::string Toolkit::openFileDialog(Handle owner, std::string_view title,
                                    std::string_view filterList, std::string_view initialName) {
    return fileDialog(*impl_, DialogKind::OpenFile, exists(owner) ? owner : 0, title, filterList,
                      initialName);
}

std::string Toolkit::saveFileDialog(Handle owner, std::string_view title,
                                    std::string_view filterList, std::string_view initialName) {
    return fileDialog(*impl_, DialogKind::SaveFile, exists(owner) ? owner : 0, title, filterList,
                      initialName);
}

std::string Toolkit::folderDialog(Handle owner, std::string_view title) {
    DialogRecord r;
    r.kind = DialogKind::Folder;
    r.owner = exists(owner) ? owner : 0;
    r.title = std::string(title);
    if (impl_->dialogsRefused)
        return {};
    std::string path = impl_->desk.folderDialog(r);
    impl_->desk.inputTaken();
    return path;
}

// The optional keeps a cancelled dialog apart from black, which is colour 0.
std::optional<ColorRef> Toolkit::colourDialog(Handle owner, ColorRef start) {
    DialogRecord r;
    r.kind = DialogKind::Colour;
    r.owner = exists(owner) ? owner : 0;
    r.startColour = start;
    if (impl_->dialogsRefused)
        return std::nullopt;
    const std::optional<ColorRef> c = impl_->desk.colourDialog(r);
    impl_->desk.inputTaken();
    return c;
}

// Creates the form, runs its Start procedure, shows it and delivers events until endModal marks it
// or its window is gone; then End runs and the window is destroyed. Returns endModal's result, or
// -1 when dialogs are refused or the window vanished before the loop ended.
int Toolkit::runModal(std::string_view formName, std::function<void(Event&)> procedure,
                      Handle owner) {
    if (impl_->dialogsRefused)
        return -1;
    Handle dlg = createWindow(formName);
    Object& o = impl_->get(dlg);
    o.modalRunning = true;
    o.widget->setWindowModality(Qt::ApplicationModal);
    // A copy, because the procedure may destroy the window and `o` with it, while the End event
    // still needs the name.
    std::string form = o.form;
    // Start and End call the procedure directly and do not pass through deliverOne.
    auto run = [&](EventKind kind) {
        Event e;
        e.kind = kind;
        e.window = dlg;
        e.form = form;
        e.source = form;
        e.procedure = procedureName(kind, form);
        if (procedure)
            procedure(e);
    };
    run(EventKind::Start);
    // The Start procedure may already have ended or destroyed the dialog; it is then not shown and
    // the loop below is skipped.
    if (impl_->find(dlg) && !impl_->get(dlg).modalEnded)
        show(dlg);
    DialogRecord r;
    r.kind = DialogKind::Modal;
    r.owner = exists(owner) ? owner : 0;
    r.menu = form;
    r.title = exists(dlg) ? text(dlg) : std::string();
    r.dialog = dlg;
    impl_->desk.modalShown(*this, r);
    // The handle is looked up anew on each turn, since any delivered event may have destroyed the
    // window.
    while (impl_->find(dlg) && !impl_->get(dlg).modalEnded) {
        impl_->pump();
        // One event per turn: after a delivery the condition is tested again, so nothing more is
        // delivered once a procedure has called endModal.
        if (impl_->deliverOne(dlg, procedure))
            continue;
        // With no event left and a desk that does not wait for input, the loop could never finish,
        // so it throws.
        if (!impl_->desk.waits())
            throw std::logic_error("modal dialog " + form +
                                   " is still open and nothing is left "
                                   "to end it");
        impl_->waitIdle(10, dlg); // other windows' events wait for the dialog's end
    }
    // Taken before End runs, so an endModal call made in the End procedure no longer changes the
    // result.
    int result = impl_->find(dlg) ? impl_->get(dlg).modalResult : -1;
    run(EventKind::End);
    destroyWindow(dlg);
    impl_->desk.inputTaken();
    return result;
}

// Only sets marks on the object; runModal sees them once the running procedure returns. A second
// call before that replaces the result. Handles that are unknown or not running as a modal form
// are ignored.
void Toolkit::endModal(Handle dialog, int result) {
    Object* o = impl_->find(dialog);
    if (!o || !o->modalRunning)
        return;
    o->modalEnded = true;
    o->modalResult = result;
}

void Toolkit::inputTaken() {
    impl_->pump(); // the release that came with the answer is seen first
    impl_->desk.inputTaken();
}

} // namespace ui
