// The windows in English: which locale asks for it, that every text the program shows has its
// English, and that the widgets show it while the program keeps reading its own texts.
#include "ui/TestToolkit.h"
#include "ui/qt/Language.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using namespace ui;

struct LocaleCase {
    std::map<std::string, std::string> env;
    Language expected;
};

TEST(Language, FollowsTheMessagesLocaleAsGettextDoes) {
    const LocaleCase cases[] = {
        {{}, Language::Japanese},
        {{{"LANG", "en_US.UTF-8"}}, Language::English},
        {{{"LANG", "en"}}, Language::English},
        {{{"LANG", "C.UTF-8"}}, Language::Japanese},
        {{{"LANG", "POSIX"}}, Language::Japanese},
        {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LANG", "de_DE.UTF-8"}}, Language::Japanese},
        {{{"LANG", "english"}}, Language::Japanese},
        // LANGUAGE's list comes first, its first English or Japanese entry deciding ...
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:en_GB:ja"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, Language::Japanese},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de"}}, Language::Japanese},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}}, Language::English},
        // ... except in the C locale, where gettext ignores it.
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}, Language::Japanese},
        {{{"LANGUAGE", "en"}}, Language::Japanese},
        // LC_ALL, then LC_MESSAGES, then LANG.
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LC_ALL", "C"}}, Language::Japanese},
        {{{"LANG", "C"}, {"LC_ALL", "en_US.UTF-8"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}}, Language::English},
    };
    for (const LocaleCase& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.env)
            shown += name + "=" + value + " ";
        const Language got = languageOf([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(got, c.expected) << shown;
    }
}

// ---- every shown text has its English ----

// The Japanese string literals of the program's sources, with where they stand. Comments and
// the font names (never shown) are left out.
struct Literal {
    std::string where;
    QString text;
};

std::vector<Literal> japaneseLiterals() {
    static const QRegularExpression literal(QString::fromUtf8(R"re("((?:[^"\\]|\\.)*)")re"));
    const std::filesystem::path src = std::filesystem::path(LUMICADE_SOURCE_DIR) / "src";
    std::vector<Literal> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            QString code = QString::fromStdString(line);
            const qsizetype comment = code.indexOf(QStringLiteral("//"));
            if (comment >= 0 && code.left(comment).count(QLatin1Char('"')) % 2 == 0)
                code.truncate(comment);
            for (const auto& m : literal.globalMatch(code)) {
                QString text = m.captured(1);
                text.replace(QStringLiteral("\\r"), QStringLiteral("\n"));
                if (hasJapanese(text))
                    found.push_back({std::filesystem::relative(entry.path(), src).string() + ":" +
                                         std::to_string(n),
                                     text});
            }
        }
    }
    return found;
}

bool notShown(const QString& text) {
    // Font names, and the one character whose height stands for a line's.
    static const QStringList names = {QStringLiteral("ＭＳ Ｐゴシック"),
                                      QStringLiteral("ＭＳ ゴシック"), QStringLiteral("警")};
    return names.contains(text);
}

// A literal is covered when it is a whole source or a piece of one that the program composes
// (printf conversions standing for the numbers filled in; lines and the ";" of a filter list
// stand apart).
bool covered(const QString& text, const std::vector<QString>& sources) {
    static const QRegularExpression conversion(QStringLiteral("%[0-9]*d|;|\n"));
    const QStringList pieces = text.split(conversion, Qt::SkipEmptyParts);
    return std::all_of(pieces.begin(), pieces.end(), [&](const QString& piece) {
        return std::any_of(sources.begin(), sources.end(),
                           [&](const QString& s) { return s.contains(piece); });
    });
}

TEST(Translation, EveryJapaneseTextOfTheProgramHasAnEnglishSource) {
    TestToolkit t(Language::English); // loads the translation's resources
    const std::vector<QString> sources = translationSources();
    ASSERT_FALSE(sources.empty());
    std::string missing;
    for (const Literal& l : japaneseLiterals())
        if (!notShown(l.text) && !covered(l.text, sources))
            missing += "  " + l.where + "  \"" + l.text.toStdString() + "\"\n";
    EXPECT_EQ(missing, "") << "texts without an English entry in "
                              "src/ui/translations/lumicade_en.ts:\n"
                           << missing;
}

TEST(Translation, EverySourceHasEnglishWithoutJapanese) {
    TestToolkit t(Language::English);
    std::string wrong;
    for (const QString& source : translationSources()) {
        const QByteArray key = source.toUtf8();
        const QString english = QCoreApplication::translate(kTextContext, key.constData());
        if (english == source || english.isEmpty() || hasJapanese(english))
            wrong += "  \"" + source.toStdString() + "\" -> \"" + english.toStdString() + "\"\n";
    }
    EXPECT_EQ(wrong, "");
}

// ---- what the widgets show ----

FormTemplate askingForm() {
    FormTemplate f;
    f.name = "ASKFORM";
    f.caption = "個別画像ウィンドウ";
    f.outer = {100, 50, 400, 300};
    f.menu = "ASKMENU";
    f.controls = {
        {.kind = ControlKind::Button,
         .name = "BUTTON1",
         .rect = {0, 100, 80, 24},
         .caption = "キャンセル"},
        {.kind = ControlKind::Static,
         .name = "TEXT1",
         .rect = {100, 100, 60, 14},
         .caption = "サイズ"},
        {.kind = ControlKind::Edit, .name = "NAME", .rect = {0, 0, 200, 24}},
        {.kind = ControlKind::Edit,
         .name = "STATUS",
         .rect = {0, 30, 200, 24},
         .style = {.readOnly = true}},
    };
    return f;
}

MenuTemplate askingMenu() {
    MenuItem file = menuItem("f5m1", "ファイル(&F)");
    file.children = {menuItem("f5m12", "上書き保存(&S)"),
                     menuItem("f5m22", "移動(&M)              Ctrl+G", {'G', true})};
    return {"ASKMENU", {file}};
}

struct Shown {
    QWidget* window = nullptr;
    QString title() const { return window->windowTitle(); }
    QString button() const { return window->findChild<QPushButton*>()->text(); }
    QString label() const { return window->findChild<QLabel*>()->text(); }
    QStringList menu() const {
        QStringList texts;
        for (QAction* a : window->findChild<QMenuBar*>()->findChildren<QAction*>())
            if (!a->text().isEmpty())
                texts << a->text();
        return texts;
    }
};

Shown shownWindow(Toolkit& tk, Handle window) {
    tk.show(window);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property("lumicadeHandle").toInt() == int(window))
            return {w};
    ADD_FAILURE() << "no widget for window " << window;
    return {};
}

Handle askingWindow(Toolkit& tk) {
    tk.registerMenu(askingMenu());
    tk.registerForm(askingForm());
    return tk.createWindow("ASKFORM");
}

TEST(Translation, WidgetsShowEnglishWhileTheProgramReadsItsOwnTexts) {
    TestToolkit t(Language::English);
    const Handle w = askingWindow(t.tk);
    const Shown shown = shownWindow(t.tk, w);
    ASSERT_TRUE(shown.window);
    EXPECT_EQ(shown.title(), "Image Window");
    EXPECT_EQ(shown.button(), "Cancel");
    EXPECT_EQ(shown.label(), "Size");
    EXPECT_EQ(shown.menu(), (QStringList{"&File", "&Save", "&Move\tCtrl+G"}));
    EXPECT_EQ(t.tk.text(w), "個別画像ウィンドウ");
    EXPECT_EQ(t.tk.text(t.tk.control(w, "BUTTON1")), "キャンセル");

    // A composed title is matched to its pattern and filled; the name stays as it is.
    t.tk.setText(w, "個別画像ウィンドウ - /写真/コピー.jpg（削除）");
    EXPECT_EQ(shown.title(), "Image Window - /写真/コピー.jpg (deleted)");
    EXPECT_EQ(t.tk.text(w), "個別画像ウィンドウ - /写真/コピー.jpg（削除）");

    // What the user types is never translated; a box that only tells something is.
    const Handle name = t.tk.control(w, "NAME"), status = t.tk.control(w, "STATUS");
    t.tk.setText(name, "コピー");
    EXPECT_EQ(t.tk.text(name), "コピー");
    t.tk.setText(status, "「ページＮＯ」 入力 ＢＯＸ （ 1～12 ）");
    EXPECT_EQ(t.tk.text(status), "「ページＮＯ」 入力 ＢＯＸ （ 1～12 ）");
    EXPECT_GT(t.tk.textWidth(status, "コ  ピー"), 0);
    EXPECT_EQ(t.tk.textWidth(status, "コ  ピー"), t.tk.textWidth(status, "Copy"));
}

TEST(Translation, JapaneseWindowsShowTheTextsAsGiven) {
    TestToolkit t;
    const Handle w = askingWindow(t.tk);
    const Shown shown = shownWindow(t.tk, w);
    ASSERT_TRUE(shown.window);
    EXPECT_EQ(shown.title(), "個別画像ウィンドウ");
    EXPECT_EQ(shown.button(), "キャンセル");
    EXPECT_EQ(shown.menu(),
              (QStringList{"ファイル(&F)", "上書き保存(&S)", "移動(&M)              Ctrl+G"}));
    t.tk.setText(w, "個別画像ウィンドウ - /a.jpg");
    EXPECT_EQ(shown.title(), "個別画像ウィンドウ - /a.jpg");
}

struct TextCase {
    std::string text;
    QString english;
};

TEST(Translation, ComposedTextsFindTheirPattern) {
    TestToolkit t(Language::English);
    ShownTexts texts;
    texts.use(Language::English, false);
    const TextCase cases[] = {
        // the most specific pattern wins over one that also matches
        {"'a.jpg' を削除してもよろしいですか？", "Are you sure you want to delete 'a.jpg'?"},
        {"これら3個のファイルを削除してもよろしいですか？",
         "Are you sure you want to delete these 3 files?"},
        // line breaks as the program writes them, and a line of its own after a whole message
        {"a.jpg は既に存在します。\r別の名前を指定して下さい。",
         "a.jpg already exists.\nPlease choose another name."},
        {"指定されたディスク装置の準備が出来ていません。\r/media/写真/",
         "The disk is not ready.\n/media/写真/"},
        {"サムネイル画像ウィンドウ - /p/   画像数＝30   ページ＝1／2   ページ内画像数＝20",
         "Thumbnail Window - /p/   Images: 30   Page: 1/2   On this page: 20"},
        {"画像情報ー", "Image Information - "},
        {"'a.jpg' は幅か高さが 16×16 "
         "画素の倍数でないので、この向きには端を失わずに回転できません。",
         "'a.jpg' cannot be turned this way without losing its edges: its width or height is not "
         "a multiple of 16×16 pixels."},
        {"JPG／640x480／12.3KB／2024年1月2日／24ﾋﾞｯﾄ",
         "JPG / 640x480 / 12.3 KB / 2024-1-2 / 24-bit"},
        // a name in a sentence is kept; a comment that merely ends in a word of a pattern is
        // no number of colours
        {"写真.jpg は既に存在します。上書きしますか？", "写真.jpg already exists. Overwrite it?"},
        {"256色", "256 colours"},
        {"赤色", "赤色"},
        // nothing to translate: names, numbers and texts the translation does not know
        {"写真.jpg", "写真.jpg"},
        {"1234", "1234"},
        {"未知の文", "未知の文"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(texts(c.text), c.english) << c.text;
}

TEST(Translation, TheManualOpensInTheWindowsLanguageWhereItsCompanionIsThere) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "manuals";
    std::filesystem::create_directories(dir);
    const std::string japanese = (dir / "ソフトウェア説明書.doc").string();
    const std::string english = (dir / "User Manual.doc").string();
    std::ofstream(japanese) << "{\\rtf1}";
    std::filesystem::remove(english);
    TestToolkit t(Language::English), own;
    t.tk.openDocument(japanese); // no companion yet
    std::ofstream(english) << "{\\rtf1}";
    t.tk.openDocument(japanese);
    own.tk.openDocument(japanese);
    EXPECT_EQ(t.desk.openedDocuments(), (std::vector<std::string>{japanese, english}));
    EXPECT_EQ(own.desk.openedDocuments(), std::vector<std::string>{japanese});
    std::filesystem::remove_all(dir);
}

} // namespace
