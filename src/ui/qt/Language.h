#pragma once
// The language the windows speak. Japanese is the program's own: its texts are written in it and
// shown as they are. Where the user's locale asks for English, the Qt side shows each text through
// Qt's translation system at the point where it reaches a widget or a surface, with the Japanese
// text as the source; texts composed with numbers or names are matched against the translation's
// patterns ("%1 は既に存在します。") and filled in English.
#include "ui/Toolkit.h"

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QTranslator;

namespace ui {

struct Object;

// The language of messages as gettext picks it: the locale is LC_ALL, else LC_MESSAGES, else LANG;
// the C locale speaks the program's own language; otherwise the first entry of LANGUAGE that is
// English or Japanese decides, then the locale's own language. env reads a variable (or null).
Language languageOf(const std::function<const char*(const char*)>& env);

// The context of every text in the translation.
inline constexpr const char* kTextContext = "Lumicade";

class ShownTexts {
public:
    ShownTexts();
    ~ShownTexts();
    // English installs the program's translation into the running application; Japanese, on the
    // program's own display (qtDialogs), installs Qt's Japanese texts for its dialogs.
    void use(Language language, bool qtDialogs);
    ShownTexts(const ShownTexts&) = delete;
    ShownTexts& operator=(const ShownTexts&) = delete;

    bool english() const { return english_; }
    // The text as a widget or a surface shows it.
    QString operator()(std::string_view text) const;
    QString operator()(const QString& text) const;
    QString operator()(const char* text) const { return (*this)(std::string_view(text)); }
    // The English of a text, or a null string where the translation has none.
    QString translation(const QString& text) const;

private:
    struct Pattern {
        QString source;
        QRegularExpression match;
        QString anchor; // its longest literal piece: a quick test before the match
        // Its Japanese is a word or two ("%1色"): what fills it in holds none, so that a name
        // or a comment that merely ends in such a word is shown as it is.
        bool plainValues = false;
    };
    QString whole(const QString& text) const;
    void readPatterns();

    bool english_ = false;
    std::unique_ptr<QTranslator> program_;
    std::unique_ptr<QTranslator> qt_;
    std::vector<Pattern> patterns_; // the most specific (longest literal) first
};

// What the widget of an object shows for a text the program gave it. A translated text is
// remembered, so that reading the widget back gives the program its own text.
QString shownOn(Object& o, const ShownTexts& texts, std::string_view text);
// The program's text for what the widget of an object shows now.
std::string programText(const Object& o, const QString& widgetText);

// Whether a text holds Japanese script (kana, kanji, full-width forms, Japanese punctuation).
bool hasJapanese(const QString& text);

// The sources of the translation that the program composes (they hold %1 ... %9), and every source,
// as the translation file in the resources lists them.
std::vector<QString> translationSources();

} // namespace ui
