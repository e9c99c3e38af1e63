// Keys and the wheel that windows raise as events, through the same Qt widgets as real input.
#include "ui/TestToolkit.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

// Sends keys and wheel turns to windows and checks which of them come back as events. keyForm
// builds one layout whose flags decide whether the window raises them; the fixture registers it
// once with both flags on and once with both off. pressKey and turnWheel leave events waiting, and
// drain delivers them through the event procedure, which collects them in seen.
FormTemplate keyForm(std::string name, bool keys, bool wheel) {
    FormTemplate f;
    f.name = std::move(name);
    f.caption = "試験";
    f.outer = {100, 50, 400, 300};
    f.font = {"ＭＳ Ｐゴシック", 15, false};
    f.raisesKeys = keys;
    f.raisesWheel = wheel;
    f.controls = {
        {.kind = ControlKind::Edit, .name = "EDIT5", .rect = {300, 0, 48, 24}},
        {.kind = ControlKind::Picture, .name = "PICTURE2", .rect = {0, 0, 280, 30}},
        {.kind = ControlKind::Combo, .name = "COMBO1", .rect = {0, 200, 100, 200}},
    };
    return f;
}

class KeysTest : public ::testing::Test {
protected:
    KeysTest() {
        tk.registerForm(keyForm("KEYFORM", true, true));
        tk.registerForm(keyForm("PLAINFORM", false, false));
        // The procedure gets a reference, so it stores a copy that can still be read after
        // delivery.
        tk.setEventProcedure([this](Event& e) { seen.push_back(e); });
        w = tk.createWindow("KEYFORM");
        tk.show(w);
    }
    std::vector<Event> drain() {
        // Emptied first, so the result holds only the events delivered by this call.
        seen.clear();
        while (tk.deliverEvent()) {
        }
        return seen;
    }

    TestToolkit t;
    // Refers into t, which therefore has to be declared before it.
    Toolkit& tk = t.tk;
    Handle w = 0;
    std::vector<Event> seen;
};

TEST_F(KeysTest, KeysOfTheWindowComeAsKeyDownEvents) {
    const std::vector<int> keys{vk::Right, vk::Space, vk::Next,  vk::Left, vk::Back,
                                vk::Prior, vk::Home,  vk::End,   vk::Add,  vk::Subtract,
                                '0',       'F',       vk::Escape};
    for (int key : keys)
        tk.pressKey(w, key);
    const auto events = drain();
    ASSERT_EQ(events.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The procedure name is the form's name followed by the kind of event.
        EXPECT_EQ(events[i].procedure, "KEYFORM_KEYDOWN");
        EXPECT_EQ(events[i].kind, EventKind::KeyDown);
        EXPECT_EQ(events[i].window, w);
        EXPECT_EQ(events[i].key, keys[i]) << i;
    }
}

TEST_F(KeysTest, BoxesListsAndOtherWindowsKeepTheirKeys) {
    for (const char* box : {"EDIT5", "COMBO1"}) {
        tk.setFocus(tk.control(w, box));
        for (int key : {vk::Right, vk::Next, vk::Escape, vk::Home, int('F'), int('0')})
            tk.pressKey(w, key);
        EXPECT_TRUE(drain().empty()) << box;
    }
    // Focus matters even though the keys are sent to the window: the same Right key raised nothing
    // while a box had it.
    tk.setFocus(tk.control(w, "PICTURE2")); // a picture box types nothing: the window's keys
    tk.pressKey(w, vk::Right);
    EXPECT_EQ(drain().size(), 1u);

    const Handle plain = tk.createWindow("PLAINFORM");
    tk.show(plain);
    tk.pressKey(plain, vk::Right);
    tk.turnWheel(plain, {100, 100}, 1);
    EXPECT_TRUE(drain().empty());
}

TEST_F(KeysTest, AHeldKeyWaitsForItsEventBeforeAddingAnother) {
    // The third argument marks a key as held down. These four presses leave only two events; once
    // those are delivered, a held key adds one again.
    tk.pressKey(w, vk::Right);
    tk.pressKey(w, vk::Right, true);
    tk.pressKey(w, vk::Right, true);
    tk.pressKey(w, vk::Left, true);
    EXPECT_EQ(drain().size(), 2u);
    tk.pressKey(w, vk::Right, true);
    EXPECT_EQ(drain().size(), 1u);
}

TEST_F(KeysTest, EachNotchOfTheWheelOverTheWindowsOwnArea) {
    // Two notches give two events of 1, not one event of 2, and the sign tells the direction. The
    // point (150, 150) lies outside the three controls.
    tk.turnWheel(w, {150, 150}, 2);
    tk.turnWheel(w, {150, 150}, -1);
    auto events = drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].procedure, "KEYFORM_WHEEL");
    EXPECT_EQ(events[0].wheel, 1);
    EXPECT_EQ(events[1].wheel, 1);
    EXPECT_EQ(events[2].wheel, -1);
    // The points count from the window's own corner: (10, 10) is inside PICTURE2 and (310, 10)
    // inside EDIT5, which starts at x 300.
    tk.turnWheel(w, {10, 10}, 1);   // the tool bar picture
    tk.turnWheel(w, {310, 10}, -1); // the size box
    EXPECT_TRUE(drain().empty());
}

} // namespace
