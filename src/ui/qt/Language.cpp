/*
 * Chooses between Japanese and English from the environment and turns the program's Japanese texts
 * into the shown language. ShownTexts::use has to install the translator and build the patterns
 * before any text comes out in English. A text is then looked up whole, next against patterns with
 * placeholders, and last line by line; what is not found is shown as given. The source of a
 * translated widget text is kept on its Object, so that the program reads back its own words.
 */
#include "ui/qt/Language.h"

#include "ui/qt/ToolkitImpl.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>

namespace ui {

namespace {

constexpr const char* kTranslation = ":/translations/lumicade_en.qm";
constexpr const char* kTranslationSource = ":/translations/lumicade_en.ts";

// Cuts a locale down to its language: "en_US.UTF-8" gives "en".
std::string_view languagePart(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

bool isCLocale(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

// Covers kana with CJK punctuation, the common ideographs, full and half width forms and small and
// capital Roman numerals. It judges single UTF-16 units, so ideographs stored as surrogate pairs
// do not count.
bool isJapanese(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) ||
           (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x2160 && u <= 0x217F);
}

qsizetype japaneseCount(const QString& text) {
    return std::count_if(text.begin(), text.end(), isJapanese);
}

// "%1" ... "%9" in a source or its English.
bool isPlaceholder(const QString& s, qsizetype i) {
    return s[i] == QLatin1Char('%') && i + 1 < s.size() && s[i + 1] >= QLatin1Char('1') &&
           s[i + 1] <= QLatin1Char('9');
}

// Puts values[n - 1] in place of %n, so English may reorder them: "%2 of %1" with the values a, b
// gives "b of a". A number beyond the values leaves nothing in its place.
QString fill(const QString& english, const QStringList& values) {
    QString out;
    for (qsizetype i = 0; i < english.size(); ++i) {
        if (!isPlaceholder(english, i)) {
            out += english[i];
            continue;
        }
        const int n = english[i + 1].digitValue();
        if (n <= values.size())
            out += values[n - 1];
        ++i;
    }
    return out;
}

} // namespace

// The first non-empty of LC_ALL, LC_MESSAGES and LANG is the locale. A C locale decides for
// Japanese before LANGUAGE is read. Otherwise the first entry there that is en or ja wins:
// "de:en_GB:ja" skips de and gives English.
Language languageOf(const std::function<const char*(const char*)>& env) {
    // The views point into what env returned, which must stay valid until the function ends.
    auto value = [&](const char* name) {
        const char* v = env(name);
        return std::string_view(v ? v : "");
    };
    std::string_view locale = value("LC_ALL");
    if (locale.empty())
        locale = value("LC_MESSAGES");
    if (locale.empty())
        locale = value("LANG");
    if (isCLocale(locale))
        return Language::Japanese;
    std::string_view list = value("LANGUAGE");
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view language = languagePart(list.substr(0, colon));
        if (language == "en")
            return Language::English;
        if (language == "ja")
            return Language::Japanese;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return languagePart(locale) == "en" ? Language::English : Language::Japanese;
}

bool hasJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), isJapanese);
}

std::vector<QString> translationSources() {
    QFile file(QString::fromLatin1(kTranslationSource));
    std::vector<QString> sources;
    if (!file.open(QIODevice::ReadOnly))
        return sources;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("source"))
            sources.push_back(xml.readElementText());
    }
    return sources;
}

ShownTexts::ShownTexts() = default;
ShownTexts::~ShownTexts() = default; // a translator leaves the application as it goes

// May be called again: the old translators are destroyed first, which also takes them out of the
// application.
void ShownTexts::use(Language language, bool qtDialogs) {
    program_.reset();
    qt_.reset();
    patterns_.clear();
    english_ = language == Language::English;
    if (english_) {
        program_ = std::make_unique<QTranslator>();
        if (program_->load(QString::fromLatin1(kTranslation)) &&
            QCoreApplication::installTranslator(program_.get()))
            readPatterns();
        else
            english_ = false;
        return; // Qt's own dialogs speak English untranslated
    }
    if (!qtDialogs)
        return;
    // Qt's own dialog texts (file, colour, folder and print dialogs) in the program's language.
    qt_ = std::make_unique<QTranslator>();
    if (qt_->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt_.get());
}

// Makes an anchored expression of each source with placeholders, with a lazy group at each one:
// "A%1B%2" splits into "A", "B" and "" and becomes ^A(.*?)B(.*?)$.
void ShownTexts::readPatterns() {
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QString& source : translationSources()) {
        if (!source.contains(placeholder))
            continue;
        QString expression = QStringLiteral("^");
        QString anchor;
        const QStringList pieces = source.split(placeholder);
        for (const QString& piece : pieces) {
            if (&piece != &pieces.front())
                expression += QStringLiteral("(.*?)");
            expression += QRegularExpression::escape(piece);
            // The longest fixed piece lets whole() rule out most patterns by a plain search before
            // it runs the expression.
            if (piece.size() > anchor.size())
                anchor = piece;
        }
        expression += QStringLiteral("$");
        QString literal = source;
        literal.remove(placeholder);
        // With fewer than four Japanese characters of its own a pattern fits too many texts, so
        // whole() accepts it only if no captured value holds Japanese.
        patterns_.push_back(
            {source, QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption),
             anchor, japaneseCount(literal) < 4});
    }
    auto literal = [](const Pattern& p) { return p.source.size() - p.source.count('%') * 2; };
    // Patterns with more fixed text are tried first, so a general one cannot take a text meant for
    // a closer one. "A%1B%2" counts 6 - 2 * 2 = 2.
    std::stable_sort(patterns_.begin(), patterns_.end(),
                     [&](const Pattern& a, const Pattern& b) { return literal(a) > literal(b); });
}

QString ShownTexts::operator()(std::string_view text) const {
    return (*this)(qs(text));
}

QString ShownTexts::operator()(const QString& text) const {
    if (!english_ || !hasJapanese(text))
        return text;
    const QString english = translation(text);
    return english.isNull() ? text : english;
}

QString ShownTexts::translation(const QString& text) const {
    QString lines = text;
    // The pair is replaced before the lone \r; the other way round each \r\n would become two line
    // breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString english = whole(lines);
    if (!english.isNull() || !lines.contains(QLatin1Char('\n')))
        return english;
    // A message of several lines put together from lines of their own.
    QStringList parts = lines.split(QLatin1Char('\n'));
    bool any = false;
    for (QString& part : parts) {
        // Lines without a translation stay as they are; only if no line has one is the result
        // null.
        const QString e = hasJapanese(part) ? whole(part) : QString();
        if (!e.isNull()) {
            part = e;
            any = true;
        }
    }
    return any ? parts.join(QLatin1Char('\n')) : QString();
}

QString ShownTexts::whole(const QString& text) const {
    const QByteArray source = text.toUtf8();
    const QString exact = QCoreApplication::translate(kTextContext, source.constData());
    // translate gives back its source when it finds nothing, so an equal text means no entry.
    if (exact != text)
        return exact;
    for (const Pattern& p : patterns_) {
        if (!text.contains(p.anchor))
            continue;
        const QRegularExpressionMatch m = p.match.match(text);
        if (!m.hasMatch())
            continue;
        const QByteArray key = p.source.toUtf8();
        const QString english = QCoreApplication::translate(kTextContext, key.constData());
        if (english == p.source)
            continue;
        // The first entry is the whole match; the groups after it are the values in order.
        QStringList values = m.capturedTexts();
        values.removeFirst();
        if (p.plainValues && std::any_of(values.begin(), values.end(), hasJapanese))
            continue;
        return fill(english, values);
    }
    return {};
}

QString shownOn(Object& o, const ShownTexts& texts, std::string_view text) {
    const QString given = qs(text);
    const QString shown = texts(given);
    if (shown == given) {
        // Drops the source of an earlier text, which programText could otherwise return for this
        // one.
        o.shownSource.reset();
        return given;
    }
    o.shownSource = std::string(text);
    o.shownText = shown;
    return shown;
}

// Text that differs from what shownOn put there, such as the user's typing, is returned as it
// stands.
std::string programText(const Object& o, const QString& widgetText) {
    if (o.shownSource && widgetText == o.shownText)
        return *o.shownSource;
    return str(widgetText);
}

} // namespace ui
