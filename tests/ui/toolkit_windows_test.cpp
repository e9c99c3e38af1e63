// Windows, controls, menus and events of the toolkit on the offscreen platform.
#include "ui/TestToolkit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace ui;

// Drives the toolkit as both program and user, with a scripted desk standing in for the screen,
// the input devices and the dialogs. The fixture registers one form and two menus, installs an
// event procedure that copies events into a list, and creates a hidden window. Simulated clicks,
// menu choices, drops and size changes put events in a queue, so a test has to deliver them before
// it looks at the list. Dialogs and popup menus work the other way round: their answers are queued
// on the desk first, and the call that opens one returns the next answer directly. The later tests
// register further forms of their own, often a changed copy of the demo form.
FormTemplate demoForm() {
    FormTemplate f;
    f.name = "DEMOFORM";
    f.caption = "試験ウィンドウ";
    f.outer = {100, 50, 400, 300};
    f.font = {"ＭＳ Ｐゴシック", 15, false};
    f.menu = "DEMOMENU";
    f.acceptsFiles = true;
    f.raisesResize = true;
    // The order is part of the test data: EDIT1 and PICTURE1 overlap at the top left, and the
    // pointer test expects the earlier entry to win there.
    f.controls = {
        {.kind = ControlKind::Edit,
         .name = "EDIT1",
         .rect = {10, 0, 40, 24},
         .style = {.digitsOnly = true},
         .maxLength = 4},
        {.kind = ControlKind::Picture, .name = "PICTURE1", .rect = {0, 0, 300, 30}},
        {.kind = ControlKind::Combo, .name = "COMBO1", .rect = {0, 40, 200, 300}},
        {.kind = ControlKind::Button,
         .name = "BUTTON1",
         .rect = {0, 100, 80, 24},
         .caption = "ＯＫ"},
        {.kind = ControlKind::Check,
         .name = "CHECK1",
         .rect = {0, 130, 80, 16},
         .caption = "原寸画像"},
        {.kind = ControlKind::Static,
         .name = "TEXT1",
         .rect = {100, 100, 60, 14},
         .caption = "サイズ"},
        {.kind = ControlKind::Edit,
         .name = "Edit7",
         .rect = {0, 160, 60, 24},
         .style = {.hidden = true}},
    };
    return f;
}

// The initial states differ on purpose: f3m21 starts grey and f3m361 starts checked, so tests can
// watch both flags change from a known value. An accelerator is a key plus flags, the first of
// them Ctrl.
MenuTemplate demoMenu() {
    MenuItem move{.name = "f3m21", .caption = "移動(&M)", .enabled = false, .accel = {'G', true}};
    MenuItem copy{.name = "f3m22", .caption = "コピー(&C)", .accel = {'C', true}};
    MenuItem del{.name = "f3m23", .caption = "削除(&D)", .accel = {vk::Delete}};
    MenuItem sep{.separator = true};
    MenuItem asc{.name = "f3m361", .caption = "昇順(&A)", .checked = true};
    MenuItem fit{
        .name = "f3m37", .caption = "描画領域の大きさ指定", .accel = {vk::Tab, false, true}};
    MenuItem edit{.name = "f3m2", .caption = "編集(&E)", .children = {move, copy, del, sep, asc}};
    MenuItem view{.name = "f3m3", .caption = "表示(&V)", .children = {fit}};
    return {"DEMOMENU", {edit, view}};
}

// A popup menu is one nameless-looking heading whose children are the real choices; the heading
// itself is not offered. Item sel4 starts grey.
MenuTemplate popupTemplate() {
    MenuItem open{.name = "sel1", .caption = "開　　く(&O)"};
    MenuItem sharp{.name = "sel4", .caption = "鮮明画像(&I)", .enabled = false};
    MenuItem info{.name = "sel5", .caption = "画像情報(&R)"};
    return {"MENU3", {{.name = "popup", .caption = "popup", .children = {open, sharp, info}}}};
}

// Each test gets a fresh toolkit, desk and event list, so menu states and queued answers do not
// carry over from one test to another.
struct Toolkit_ : ::testing::Test {
    TestToolkit t;
    std::vector<Event> seen;
    // Zero means no window: lookups of unknown controls and of empty screen points answer it too.
    Handle win = 0;

    // The form must be registered before createWindow looks it up by name. The lower-case
    // "demoform" finds DEMOFORM because names are matched without regard to case.
    void SetUp() override {
        t.tk.registerMenu(demoMenu());
        t.tk.registerMenu(popupTemplate());
        t.tk.registerForm(demoForm());
        t.tk.setEventProcedure([this](Event& e) { seen.push_back(e); });
        win = t.tk.createWindow("demoform");
    }
    // Delivers until the queue is empty and returns how many events that took. The list of seen
    // events is not cleared, so a second call in the same test appends to what the first one left.
    int deliverAll() {
        int n = 0;
        while (t.tk.deliverEvent())
            ++n;
        return n;
    }
};

TEST_F(Toolkit_, WindowFromTemplateHasCaptionGeometryAndControls) {
    Toolkit& tk = t.tk;
    EXPECT_EQ(tk.text(win), "試験ウィンドウ");
    EXPECT_EQ(tk.outerRect(win), (Rect{100, 50, 400, 300}));
    EXPECT_FALSE(tk.isVisible(win));
    Rect client = tk.clientRect(win);
    EXPECT_EQ(client.x, 100 + tk.frameWidth());
    // The top frame, caption and menu bar push the client area down, while the height below loses
    // the frame twice, for top and bottom. The menu bar counts because the form names a menu.
    EXPECT_EQ(client.y, 50 + tk.frameHeight() + tk.captionHeight() + tk.menuHeight());
    EXPECT_EQ(client.w, 400 - 2 * tk.frameWidth());
    EXPECT_EQ(client.h, 300 - 2 * tk.frameHeight() - tk.captionHeight() - tk.menuHeight());
    // The drawing surface matches the client area, not the outer size of 400.
    EXPECT_EQ(tk.surface(win).width, client.w);

    Handle edit = tk.control(win, "edit1");
    ASSERT_NE(edit, 0);
    EXPECT_EQ(tk.control(win, "EDIT7"), tk.control(win, "edit7"));
    EXPECT_EQ(tk.control(win, "NOPE"), 0);
    EXPECT_EQ(tk.parentWindow(edit), win);
    EXPECT_FALSE(tk.isVisible(tk.control(win, "EDIT7")));
    EXPECT_EQ(tk.text(tk.control(win, "BUTTON1")), "ＯＫ");
    EXPECT_EQ(tk.surface(tk.control(win, "PICTURE1")).width, 300);

    // Works from the inside out: the outer height has to grow to the 200 asked for plus both
    // frames, the caption and the menu bar.
    tk.setClientSize(win, 500, 200);
    EXPECT_EQ(tk.clientRect(win).w, 500);
    EXPECT_EQ(tk.clientRect(win).h, 200);
    EXPECT_EQ(tk.outerRect(win).h,
              200 + 2 * tk.frameHeight() + tk.captionHeight() + tk.menuHeight());
    tk.move(win, 7, 66);
    EXPECT_EQ(tk.outerRect(win).x, 7);
    // Control coordinates start at the client corner: window at 7, then the frame, then EDIT1's
    // own offset of 10.
    EXPECT_EQ(tk.clientToScreen(edit, {0, 0}).x, 7 + tk.frameWidth() + 10);

    // Controls go with their window, so a control handle kept beyond this point no longer exists
    // either.
    tk.destroyWindow(win);
    EXPECT_FALSE(tk.exists(win));
    EXPECT_FALSE(tk.exists(edit));
}

TEST_F(Toolkit_, EditsCombosAndChecks) {
    Toolkit& tk = t.tk;
    Handle edit = tk.control(win, "EDIT1");
    // The letter is refused, which leaves 12345, and the length limit of 4 then drops the 5.
    tk.typeText(edit, "12a345");
    EXPECT_EQ(tk.text(edit), "1234") << "digits only, at most four";
    tk.setText(edit, "abcdef");
    EXPECT_EQ(tk.text(edit), "abcdef") << "the program may set any text";
    tk.selectAll(edit);
    EXPECT_EQ(tk.selectionLength(edit), 6);

    Handle combo = tk.control(win, "COMBO1");
    tk.comboAdd(combo, "/home/a");
    tk.comboAdd(combo, "/home/b");
    EXPECT_EQ(tk.comboCount(combo), 2);
    tk.comboSelect(combo, 1);
    EXPECT_EQ(tk.comboSelected(combo), 1);
    EXPECT_EQ(tk.text(combo), "/home/b");
    EXPECT_EQ(deliverAll(), 0) << "the program's selection raises no event";
    // Plays the user's choice, which does raise an event, unlike comboSelect above. Both change
    // the selected index.
    tk.chooseComboItem(combo, 0);
    ASSERT_EQ(deliverAll(), 1);
    EXPECT_EQ(seen[0].procedure, "COMBO1_CHANGE");
    EXPECT_EQ(tk.comboSelected(combo), 0);
    tk.comboClear(combo);
    EXPECT_EQ(tk.comboSelected(combo), -1);

    Handle check = tk.control(win, "CHECK1");
    // The mark flips at the click itself, before any event is delivered; the event only reports it
    // afterwards.
    tk.click(check);
    EXPECT_TRUE(tk.checked(check));
    tk.enable(tk.control(win, "BUTTON1"), false);
    tk.click(tk.control(win, "BUTTON1"));
    deliverAll();
    // The two are the combo's change from earlier in this test and the check box's click.
    ASSERT_EQ(seen.size(), 2u) << "a disabled button raises nothing";
    EXPECT_EQ(seen[1].procedure, "CHECK1_ON");
}

TEST_F(Toolkit_, MenuStatesByItemName) {
    Toolkit& tk = t.tk;
    EXPECT_FALSE(tk.menuEnabled(win, "f3m21"));
    EXPECT_TRUE(tk.menuEnabled(win, "F3M22"));
    EXPECT_TRUE(tk.menuChecked(win, "f3m361"));
    tk.setMenuEnabled(win, "f3m21", true);
    tk.setMenuChecked(win, "f3m361", false);
    EXPECT_TRUE(tk.menuEnabled(win, "f3m21"));
    EXPECT_FALSE(tk.menuChecked(win, "f3m361"));
    tk.setMenuCaption(win, "f3m22", "複写(&C)");
    EXPECT_EQ(tk.menuCaption(win, "f3m22"), "複写(&C)");
    // An unknown item name is no error: the query answers false and the setter below does nothing.
    EXPECT_FALSE(tk.menuEnabled(win, "unknown"));
    tk.setMenuEnabled(win, "unknown", true); // ignored

    // The mark was cleared above and must still be clear after the choice; a handler that wants a
    // toggle has to call setMenuChecked itself.
    tk.chooseMenuItem(win, "f3m361");
    ASSERT_EQ(deliverAll(), 1);
    EXPECT_EQ(seen[0].procedure, "F3M361_ON");
    EXPECT_EQ(seen[0].form, "DEMOFORM");
    EXPECT_FALSE(tk.menuChecked(win, "f3m361")) << "only the program moves check marks";
}

TEST_F(Toolkit_, AcceleratorsRaiseEnabledItemsOnly) {
    Toolkit& tk = t.tk;
    tk.pressAccelerator(win, {'G', true});            // f3m21 is grey
    tk.pressAccelerator(win, {'C', true});            // f3m22
    tk.pressAccelerator(win, {vk::Delete});           // f3m23
    tk.pressAccelerator(win, {vk::Tab, false, true}); // f3m37
    tk.pressAccelerator(win, {'Q', true});            // no such key
    deliverAll();
    // Five presses less the grey item and the unbound key leave three events, in the order the
    // keys were pressed.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].procedure, "F3M22_ON");
    EXPECT_EQ(seen[1].procedure, "F3M23_ON");
    EXPECT_EQ(seen[2].procedure, "F3M37_ON");
}

// Clicks, menu choices and file drops share one queue, first in, first out, and each successful
// deliverEvent call runs the event procedure for a single entry.
TEST_F(Toolkit_, OneEventPerDelivery) {
    Toolkit& tk = t.tk;
    tk.click(tk.control(win, "BUTTON1"));
    tk.chooseMenuItem(win, "f3m22");
    // Both paths travel in one event, in the order they were dropped.
    tk.dropFiles(win, {"/tmp/a.bmp", "/tmp/b.jpg"});
    EXPECT_TRUE(tk.eventPending());
    ASSERT_TRUE(tk.deliverEvent());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].procedure, "BUTTON1_ON");
    EXPECT_EQ(seen[0].control, tk.control(win, "BUTTON1"));
    ASSERT_TRUE(tk.deliverEvent());
    ASSERT_TRUE(tk.deliverEvent());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].procedure, "DEMOFORM_DROPFILES");
    EXPECT_EQ(seen[2].files, (std::vector<std::string>{"/tmp/a.bmp", "/tmp/b.jpg"}));
    EXPECT_FALSE(tk.deliverEvent());
    EXPECT_FALSE(tk.eventPending());

    // The window goes away while its click is still queued. Delivering that click would hand the
    // procedure a handle that no longer exists.
    tk.click(tk.control(win, "BUTTON1"));
    tk.destroyWindow(win);
    EXPECT_FALSE(tk.deliverEvent()) << "events of a destroyed window are dropped";
}

TEST_F(Toolkit_, CloseRequestsHonourTheCancelFlag) {
    Toolkit& tk = t.tk;
    tk.show(win);
    // Captured by reference, so the same procedure refuses the first request and lets the second
    // one through.
    int cancel = 1;
    // Replaces the fixture's procedure, so it has to record the events itself for the checks on
    // the list below.
    tk.setEventProcedure([&](Event& e) {
        seen.push_back(e);
        // The event arrives by reference: what is written to its cancel field is the answer the
        // toolkit acts on once the procedure returns. Here 1 keeps the window and 0 closes it.
        if (e.kind == EventKind::QueryClose)
            e.cancel = cancel;
    });
    tk.requestClose(win);
    EXPECT_TRUE(tk.exists(win)) << "the close request waits in the queue";
    ASSERT_TRUE(tk.deliverEvent());
    EXPECT_EQ(seen.back().procedure, "DEMOFORM_QUERYCLOSE");
    EXPECT_TRUE(tk.exists(win));
    cancel = 0;
    tk.requestClose(win);
    ASSERT_TRUE(tk.deliverEvent());
    EXPECT_FALSE(tk.exists(win));
}

TEST_F(Toolkit_, ResizeEventsAndMinimisedState) {
    Toolkit& tk = t.tk;
    tk.show(win);
    tk.setOuterSize(win, 300, 100);
    tk.setOuterSize(win, 300, 100); // no change, no event
    tk.minimise(win);
    EXPECT_TRUE(tk.isMinimised(win));
    tk.restore(win);
    EXPECT_FALSE(tk.isMinimised(win));
    deliverAll();
    // One event each for the size change, the minimising and the restoring. Showing the window
    // adds none.
    ASSERT_EQ(seen.size(), 3u);
    for (const Event& e : seen)
        EXPECT_EQ(e.procedure, "DEMOFORM_RESIZE");

    // A window that did not ask for size changes hears of none.
    FormTemplate quiet = demoForm();
    // A name of its own lets createWindow pick this variant while the demo form stays registered.
    quiet.name = "QUIETFORM";
    quiet.raisesResize = false;
    tk.registerForm(quiet);
    const Handle other = tk.createWindow("QUIETFORM");
    tk.show(other);
    tk.setOuterSize(other, 320, 120);
    deliverAll();
    EXPECT_EQ(seen.size(), 3u);
}

// Window managers report sizes late and more than once: only a size the program never asked
// for lately is the user's, and a window without a sizing frame keeps the program's size.
TEST_F(Toolkit_, LateSizeNoticesAreNotTheUsersResize) {
    Toolkit& tk = t.tk;
    tk.show(win);
    tk.setOuterSize(win, 300, 200);
    // Merely confirms the size just requested.
    tk.reportWindowSize(win, 300, 200);
    tk.setOuterSize(win, 320, 260);
    // 300 by 200 is no longer the current size but was requested recently, so the notice is taken
    // as a late echo. Accepting it would undo the 320 by 260 requested since.
    tk.reportWindowSize(win, 300, 200); // the first size once more, after the second request
    EXPECT_EQ(tk.outerRect(win).w, 320);
    EXPECT_EQ(tk.outerRect(win).h, 260);
    // No request ever named 350 by 280, so this one is the user's and is adopted.
    tk.reportWindowSize(win, 350, 280);
    EXPECT_EQ(tk.outerRect(win).w, 350);
    EXPECT_EQ(tk.outerRect(win).h, 280);

    FormTemplate fixed = demoForm();
    fixed.name = "FIXEDFORM";
    fixed.style.sizingFrame = false;
    fixed.outer = {0, 0, 496, 256};
    tk.registerForm(fixed);
    const Handle dialog = tk.createWindow("FIXEDFORM");
    tk.show(dialog);
    tk.reportWindowSize(dialog, 496, 256);
    tk.setOuterSize(dialog, 496, 300);
    // The first size is the template's own, reported late; the second was never requested, yet it
    // is refused as well because the form has no sizing frame. The requested 496 by 300 stands
    // both times. Naming std::pair on the first entry is enough to give the list its element type.
    for (auto [w, h] : {std::pair{496, 256}, {400, 200}}) {
        tk.reportWindowSize(dialog, w, h);
        EXPECT_EQ(tk.outerRect(dialog).w, 496);
        EXPECT_EQ(tk.outerRect(dialog).h, 300);
    }
}

TEST_F(Toolkit_, WindowFromPointFindsControlsAboveTheWindow) {
    Toolkit& tk = t.tk;
    tk.show(win);
    Handle edit = tk.control(win, "EDIT1");
    Handle pic = tk.control(win, "PICTURE1");
    // Turns client coordinates into the screen coordinates windowFromPoint expects, computed at
    // each call from where the window then is.
    auto at = [&](Handle h, int x, int y) { return tk.clientToScreen(h, {x, y}); };
    // The point lies in both EDIT1, which spans x 10 to 49, and PICTURE1 beneath it.
    EXPECT_EQ(tk.windowFromPoint(at(win, 15, 5)), edit) << "earlier controls lie on top";
    EXPECT_EQ(tk.windowFromPoint(at(win, 200, 5)), pic);
    // COMBO1's template rectangle runs from y 40 to 340 and would take in this point too, so the
    // expected answer also requires that its full height does not catch the pointer.
    EXPECT_EQ(tk.windowFromPoint(at(win, 105, 105)), win) << "labels let the pointer through";
    EXPECT_EQ(tk.windowFromPoint(at(win, 200, 250)), win);
    EXPECT_EQ(tk.windowFromPoint({101, 51}), win) << "the frame belongs to the window";
    // The window's left edge is at x 100, so this is one pixel outside, over nothing.
    EXPECT_EQ(tk.windowFromPoint({99, 51}), 0);

    // Built from the same template, it has the same position and size, so only the stacking order
    // decides which window a shared point finds.
    Handle other = tk.createWindow("DEMOFORM");
    tk.show(other);
    EXPECT_EQ(tk.windowFromPoint(at(win, 200, 250)), other) << "the last shown is in front";
    tk.raise(win);
    EXPECT_EQ(tk.windowFromPoint(at(win, 200, 250)), win);
    EXPECT_EQ(tk.foregroundWindow(), win);
    // A minimised window stays in existence but gives up its area, and the window behind is found
    // again.
    tk.minimise(win);
    EXPECT_EQ(tk.windowFromPoint(at(other, 200, 250)), other);
}

TEST_F(Toolkit_, ZeroSizedWindowStaysShownButCoversNothing) {
    Toolkit& tk = t.tk;
    // With the popup style and no menu, the client area equals the outer rectangle.
    FormTemplate notice{.name = "FORM4", .outer = {0, 0, 100, 40}, .style = {.popup = true}};
    tk.registerForm(notice);
    Handle n = tk.createWindow("FORM4");
    EXPECT_EQ(tk.clientRect(n), (Rect{0, 0, 100, 40})) << "no frame, no caption";
    tk.setOuterSize(n, 0, 0);
    tk.show(n);
    EXPECT_TRUE(tk.isVisible(n));
    // An area of zero by zero does not contain even its own corner, although the window counts as
    // visible.
    EXPECT_EQ(tk.windowFromPoint({0, 0}), 0);
    tk.setBackColour(n, 0xE0FFFF);
    tk.setOuterSize(n, 50, 20);
    tk.clear(n);
    // The last pixel of the 50 by 20 area: the surface has to have grown with the window, and the
    // colour set while it was empty has to be kept.
    EXPECT_EQ(tk.pixel(n, 49, 19), 0xE0FFFFu);
    EXPECT_EQ(tk.windowFromPoint({10, 10}), n);
}

TEST_F(Toolkit_, MouseDownInAWindowAndThePointerPath) {
    Toolkit& tk = t.tk;
    tk.show(win);
    Point inside = tk.clientToScreen(win, {200, 250});
    // Each query uses up one scripted step. The second mouseDownIn must use a button state even
    // though the pointer is outside; otherwise the plain mouseDown after it would still find the
    // left button down.
    t.desk.setPointerPath({inside, {0, 0}});
    t.desk.setButtonSequence({{.left = true}, {.left = true}, {}});
    EXPECT_TRUE(tk.mouseDownIn(win, MouseButton::Left));  // pointer inside, button down
    EXPECT_FALSE(tk.mouseDownIn(win, MouseButton::Left)); // pointer left (last point repeats)
    EXPECT_FALSE(tk.mouseDown(MouseButton::Left));
    EXPECT_EQ(tk.cursorPos(), (Point{0, 0}));

    // Keys are scripted one by one; Escape has no script and reads as up.
    t.desk.setKeySequence(vk::Return, {true, false});
    EXPECT_TRUE(tk.keyDown(vk::Return));
    EXPECT_FALSE(tk.keyDown(vk::Return));
    EXPECT_FALSE(tk.keyDown(vk::Escape));
}

TEST_F(Toolkit_, FocusFollowsTheProgramAndTheDesk) {
    Toolkit& tk = t.tk;
    tk.show(win);
    Handle edit = tk.control(win, "EDIT1");
    tk.setFocus(edit);
    EXPECT_EQ(tk.focus(), edit);
    EXPECT_EQ(tk.focusNow(), edit);
    // Moves the focus on the desk's side, without a call to the toolkit; focusNow has to pick that
    // up.
    t.desk.setFocus(tk.control(win, "Edit7"));
    EXPECT_EQ(tk.focusNow(), tk.control(win, "EDIT7"));
}

TEST_F(Toolkit_, DialogAnswersAreScriptedAndRecorded) {
    Toolkit& tk = t.tk;
    t.desk.queueAnswer(Answer::Retry);
    EXPECT_EQ(tk.messageBox(win, "ドライブの準備ができていません。", "エラー", Buttons::RetryCancel,
                            Icon::Warning),
              Answer::Retry);
    t.desk.queueFile("/tmp/x.jpg");
    EXPECT_EQ(tk.openFileDialog(0, "画像ファイルのＯＰＥＮ",
                                "ビットマップ ファイル(*.BMP,*.DIB);全てのファイル(*.*)", "*.bmp"),
              "/tmp/x.jpg");
    // An empty path is how the file and folder dialogs report that nothing was chosen; the colour
    // dialog uses an empty optional, since any number could be a colour.
    t.desk.queueFolder("");
    EXPECT_EQ(tk.folderDialog(win, "フォルダの選択"), "");
    t.desk.queueColour(std::nullopt);
    EXPECT_EQ(tk.colourDialog(win, 0xD87965), std::nullopt);

    const auto& shown = t.desk.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].title, "エラー");
    EXPECT_EQ(shown[0].buttons, Buttons::RetryCancel);
    EXPECT_EQ(shown[0].icon, Icon::Warning);
    EXPECT_EQ(shown[0].owner, win);
    EXPECT_EQ(shown[1].kind, DialogKind::OpenFile);
    // The list is cut at semicolons into entries. The label keeps its bracketed part, and the
    // patterns are that part cut at commas, with their case unchanged.
    ASSERT_EQ(shown[1].filters.size(), 2u);
    EXPECT_EQ(shown[1].filters[0].label, "ビットマップ ファイル(*.BMP,*.DIB)");
    EXPECT_EQ(shown[1].filters[0].patterns, (std::vector<std::string>{"*.BMP", "*.DIB"}));
    EXPECT_EQ(shown[1].initialName, "*.bmp");
    EXPECT_EQ(shown[3].startColour, 0xD87965u);

    // No answer is left in the queue, so the box throws and an unplanned dialog fails the test.
    EXPECT_THROW(tk.messageBox(0, "想定外", "?"), UnexpectedDialog);
}

// Once the program ends, a box, dialog or menu that is still asked for is not shown: it answers
// at once as Escape would, and nothing waits for a user.
TEST_F(Toolkit_, AfterTheDialogsAreDismissedNoneIsShown) {
    Toolkit& tk = t.tk;
    tk.dismissDialogs();
    EXPECT_EQ(tk.messageBox(win, "t", "a", Buttons::Ok), Answer::Ok);
    // The default button is Yes, yet the dismissed box answers No: the default plays no part here.
    EXPECT_EQ(tk.messageBox(win, "t", "a", Buttons::YesNo, Icon::None, Answer::Yes), Answer::No);
    EXPECT_EQ(tk.messageBox(win, "t", "a", Buttons::YesNoCancel), Answer::Cancel);
    EXPECT_EQ(tk.messageBox(win, "t", "a", Buttons::RetryCancel), Answer::Cancel);
    EXPECT_EQ(tk.openFileDialog(win, "o", "全てのファイル(*.*)", "*.bmp"), "");
    EXPECT_EQ(tk.saveFileDialog(win, "s", "全てのファイル(*.*)", "a.bmp"), "");
    EXPECT_EQ(tk.folderDialog(win, "f"), "");
    EXPECT_EQ(tk.colourDialog(win, 0), std::nullopt);
    EXPECT_EQ(tk.popupMenu("MENU3", {40, 50}, win), kMenuDismissed);
    // No form of this name is registered in this test, and the call still returns -1 as a closed
    // dialog would.
    EXPECT_EQ(tk.runModal("RSIZE_INP", nullptr, win), -1);
    EXPECT_TRUE(t.desk.shown().empty());
}

TEST_F(Toolkit_, PopupMenusReturnTheChosenItemOrEscape) {
    Toolkit& tk = t.tk;
    EXPECT_FALSE(tk.popupEnabled("MENU3", "sel4"));
    // The state belongs to the registered menu, so it holds for the later popupMenu calls.
    tk.setPopupEnabled("MENU3", "sel1", false);
    t.desk.queuePopup("sel5");
    t.desk.queuePopup(std::string(kMenuDismissed));
    t.desk.queuePopup("sel1"); // grey: cannot be chosen
    EXPECT_EQ(tk.popupMenu("MENU3", {40, 50}, win), "sel5");
    EXPECT_EQ(tk.popupMenu("MENU3", {40, 50}, win), "\x1b");
    // The desk picks sel1, but that item is grey, so the result is the same escape character as
    // for a dismissed menu.
    EXPECT_EQ(tk.popupMenu("MENU3", {40, 50}, win), "\x1b");
    const DialogRecord& r = t.desk.shown().front();
    EXPECT_EQ(r.at, (Point{40, 50}));
    ASSERT_EQ(r.items.size(), 3u) << "the children of the popup heading";
    EXPECT_FALSE(r.items[0].enabled);
    EXPECT_EQ(deliverAll(), 0) << "popup menus raise no events";
}

TEST_F(Toolkit_, ModalDialogRunsItsOwnProcedureUntilEnded) {
    Toolkit& tk = t.tk;
    FormTemplate dlg{
        .name = "RSIZE_INP", .caption = "幅と高さの入力", .outer = {88, 116, 410, 240}};
    dlg.controls = {{.kind = ControlKind::Edit,
                     .name = "RSIZE_ED11",
                     .rect = {175, 56, 63, 21},
                     .maxLength = 4},
                    {.kind = ControlKind::Button,
                     .name = "RSIZE_BTN7",
                     .rect = {105, 154, 70, 28},
                     .caption = "OK"}};
    tk.registerForm(dlg);
    tk.click(tk.control(win, "BUTTON1")); // an event of another window, kept for later
    // Stands in for the user while the dialog is open. It runs after the start event, so its
    // typing meets the text the procedure has put there.
    t.desk.queueModal([](Toolkit& k, Handle d) {
        k.typeText(k.control(d, "RSIZE_ED11"), "1004");
        k.click(k.control(d, "RSIZE_BTN7"));
    });
    std::vector<std::string> procs;
    std::string typed;
    int result = tk.runModal("RSIZE_INP", [&](Event& e) {
        procs.push_back(e.procedure);
        if (e.kind == EventKind::Start)
            tk.setText(tk.control(e.window, "RSIZE_ED11"), "770");
        if (e.procedure == "RSIZE_BTN7_ON") {
            // Typing replaced the 770 set at the start: the result is 1004, not digits appended to
            // it. The text is copied here, while the dialog is still open.
            typed = tk.text(tk.control(e.window, "RSIZE_ED11"));
            // The second argument becomes the result of runModal; the end event still reaches the
            // procedure after this.
            tk.endModal(e.window, 0);
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(typed, "1004");
    // The click on BUTTON1 queued earlier is absent: the dialog's procedure sees the dialog's
    // events, and the other window's wait in the queue.
    EXPECT_EQ(procs,
              (std::vector<std::string>{"RSIZE_INP_START", "RSIZE_BTN7_ON", "RSIZE_INP_END"}));
    EXPECT_EQ(t.desk.shown().back().title, "幅と高さの入力");
    EXPECT_EQ(deliverAll(), 1) << "the other window's event is still there";

    t.desk.queueModal([](Toolkit& k, Handle d) { k.requestClose(d); });
    EXPECT_EQ(tk.runModal("RSIZE_INP", nullptr), -1) << "closed by its frame";
    // A script that does nothing would leave the dialog open for good, so runModal throws instead
    // of waiting.
    t.desk.queueModal([](Toolkit&, Handle) {});
    EXPECT_THROW(tk.runModal("RSIZE_INP", nullptr), std::logic_error) << "nothing ends it";
}

// The press (or the held button) that ends a dialog, a menu or a question is the dialog's own:
// the windows below see the button up until it is released, and a later press counts again.
TEST_F(Toolkit_, ThePressThatEndsADialogOrMenuReachesNothingBelow) {
    Toolkit& tk = t.tk;
    ScriptedDesk& d = t.desk;
    FormTemplate modal = demoForm();
    modal.name = "MODALFORM";
    modal.menu.clear();
    tk.registerForm(modal);
    tk.show(win);
    // Each entry pairs a label for failure messages with an action that opens and ends one kind of
    // dialog. The comma operator makes sure the answer is queued before the dialog asks for it.
    const std::vector<std::pair<const char*, std::function<void()>>> kinds{
        {"message box", [&] { d.queueAnswer(Answer::Ok), tk.messageBox(win, "t", "c"); }},
        {"open", [&] { d.queueFile(""), tk.openFileDialog(win, "t", "", ""); }},
        {"save", [&] { d.queueFile(""), tk.saveFileDialog(win, "t", "", ""); }},
        {"folder", [&] { d.queueFolder(""), tk.folderDialog(win, "t"); }},
        {"colour", [&] { d.queueColour(std::nullopt), tk.colourDialog(win, 0); }},
        {"popup",
         [&] {
             d.queuePopup("sel1"), tk.popupMenu("MENU3", {0, 0}, win);
         }},
        {"modal",
         [&] {
             d.queueModal([](Toolkit& k, Handle dlg) { k.click(k.control(dlg, "BUTTON1")); });
             tk.runModal("MODALFORM", [&](Event& e) {
                 // The procedure also receives the start and end events, so it ends the dialog for
                 // the button's event alone.
                 if (e.source == "BUTTON1")
                     tk.endModal(e.window, 0);
             });
         }},
        {"menu bar", [&] { tk.chooseMenuItem(win, "f3m22"); }},
        {"own question", [&] { tk.inputTaken(); }},
    };
    for (const auto& [kind, show] : kinds) {
        SCOPED_TRACE(kind);
        // Both buttons are held before the dialog opens and stay held when it ends, so without the
        // toolkit's masking the next two checks would read them as down.
        d.setButtons({.left = true, .right = true});
        show();
        EXPECT_FALSE(tk.mouseDown(MouseButton::Left));
        EXPECT_FALSE(tk.mouseDown(MouseButton::Right));
        d.setButtons({});
        EXPECT_FALSE(tk.mouseDown(MouseButton::Left));
        // After the release a new press is an ordinary one and has to be seen again.
        d.setButtons({.left = true});
        EXPECT_TRUE(tk.mouseDown(MouseButton::Left));
        d.setButtons({});
        EXPECT_FALSE(tk.mouseDown(MouseButton::Right));
    }
}

// A readable descriptor given to wakeOn is a pending event: drained, and queued once.
TEST_F(Toolkit_, DescriptorsWakeTheWaits) {
    Toolkit& tk = t.tk;
    int fds[2];
    // Non-blocking, so that the drain loop below stops on an empty pipe instead of hanging in
    // read.
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    int drains = 0;
    tk.wakeOn(fds[0], "TESTPIPE", [&] {
        char b[16];
        while (::read(fds[0], b, sizeof b) > 0)
            ++drains;
    });
    EXPECT_FALSE(tk.eventPending());
    ASSERT_EQ(::write(fds[1], "a", 1), 1);
    EXPECT_TRUE(tk.eventPending());
    ASSERT_EQ(::write(fds[1], "b", 1), 1);
    EXPECT_EQ(deliverAll(), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].procedure, "TESTPIPE_WAKE");
    // The first byte is drained by eventPending and the second during delivery. Had nothing been
    // read before delivery, both bytes would have come in one read and the count would be 1. The
    // event was already queued by then, so the second byte adds none.
    EXPECT_EQ(drains, 2);
    // From here the descriptor is no longer watched: the byte written next stays unread and raises
    // nothing. The test closes both ends itself.
    tk.stopWaking(fds[0]);
    ASSERT_EQ(::write(fds[1], "c", 1), 1);
    EXPECT_FALSE(tk.eventPending());
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ToolkitNames, ProceduresAndFilters) {
    EXPECT_EQ(procedureName(EventKind::Click, "f3m351"), "F3M351_ON");
    EXPECT_EQ(procedureName(EventKind::Updated, "OLEClient1"), "OLECLIENT1_UPDATED");
    EXPECT_TRUE(sameName("Edit8", "EDIT8"));
    // The whole name has to match; a common beginning is not enough.
    EXPECT_FALSE(sameName("EDIT8", "EDIT80"));
    // The doubled semicolon leaves an empty entry, which is skipped, so two filters come out and
    // not three.
    auto f = parseFilterList("ＪＰＥＧ     ファイル(*.JPG,*.JPEG);;全てのファイル(*.*)");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.JPG", "*.JPEG"}));
    EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(parseFilterList("").empty());
}

} // namespace
