#pragma once
// Test fixture for every folder's tests: a fresh toolkit on Qt's offscreen platform with a
// scripted desk. Register the templates the test needs, then build an App on `tk`:
//
//   ui::TestToolkit t;          // t.desk scripts the user, t.tk is the toolkit
//   App app(t.tk);
//   t.desk.queueAnswer(ui::Answer::Yes);
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"

#include <memory>

namespace ui {

struct TestToolkit {
    explicit TestToolkit(Language language = Language::Japanese)
        : owned(Toolkit::createForTests(desk, language)) {}
    ScriptedDesk desk;
    std::unique_ptr<Toolkit> owned;
    Toolkit& tk = *owned;
};

} // namespace ui
