// The live desk's file dialog: the proposed name and wildcard names, on the offscreen platform.
#include "ui/TestToolkit.h"
#include "ui/qt/FileDialog.h"

#include <QDir>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace ui;
namespace fs = std::filesystem;

DialogRecord saveRecord(std::string initial) {
    DialogRecord r;
    r.kind = DialogKind::SaveFile;
    r.title = "名前を付けて保存";
    r.filters = parseFilterList("ビットマップ ファイル(*.BMP,*.DIB);ＰＮＧ       ファイル(*.PNG)");
    r.initialName = std::move(initial);
    return r;
}

QLineEdit* nameBox(FileDialog& d) {
    return d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

TEST(LiveFileDialog, ProposesThePatternSelectedAndTakesItAsAFilter) {
    TestToolkit t; // the offscreen application
    FileDialog d(nullptr, saveRecord("*.bmp"));
    d.show();
    QLineEdit* box = nameBox(d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "*.bmp");
    EXPECT_EQ(box->selectedText().toStdString(), "*.bmp");
    box->setText(QStringLiteral("*.PNG"));
    d.accept(); // Save with a pattern: the dialog stays, showing the files of that pattern
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.selectedNameFilter(), d.nameFilters().back());
    d.reject();
}

TEST(LiveFileDialog, AProposedPathOpensItsFolderWithTheName) {
    TestToolkit t;
    FileDialog d(nullptr, saveRecord("/tmp/b.png"));
    EXPECT_EQ(nameBox(d)->text().toStdString(), "b.png");
    EXPECT_EQ(d.directory().absolutePath().toStdString(), "/tmp");
}

// The folder dialog starts at the home folder, not in the program's current folder.
TEST(LiveFileDialog, TheFolderDialogOpensAtHome) {
    TestToolkit t;
    const std::string home = QDir::tempPath().toStdString();
    const char* before = std::getenv("HOME");
    const std::string kept = before ? before : "";
    setenv("HOME", home.c_str(), 1);
    DialogRecord r;
    r.kind = DialogKind::Folder;
    r.title = "フォルダの選択";
    FileDialog d(nullptr, r);
    EXPECT_EQ(d.directory().absolutePath().toStdString(), home);
    EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
    EXPECT_NE(fs::current_path().string(), home) << "the test proves nothing";
    setenv("HOME", kept.c_str(), 1);
}

} // namespace
