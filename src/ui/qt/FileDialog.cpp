#include "ui/qt/FileDialog.h"

#include "ui/qt/ToolkitImpl.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

namespace ui {

namespace {

QString shown(std::string_view text, const ShownTexts* texts) {
    return texts ? (*texts)(text) : qs(text);
}

// "*.BMP" matches upper and lower case on a case-sensitive file system.
QString qtFilter(const FileFilter& f, const ShownTexts* texts) {
    QStringList patterns;
    for (const std::string& p : f.patterns) {
        if (p == "*.*" || p == "*") {
            patterns << QStringLiteral("*");
            continue;
        }
        QString q = qs(p);
        patterns << q.toLower();
        if (q.toUpper() != q.toLower())
            patterns << q.toUpper();
    }
    patterns.removeDuplicates();
    return shown(f.label, texts) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QStringLiteral(")");
}

QLineEdit* nameBox(QFileDialog& dlg) {
    return dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

} // namespace

FileDialog::FileDialog(QWidget* owner, const DialogRecord& shown, const ShownTexts* texts)
    : QFileDialog(owner) {
    setWindowTitle(ui::shown(shown.title, texts));
    setOption(QFileDialog::DontUseNativeDialog);
    if (shown.kind == DialogKind::Folder) {
        // The whole name space from its top for the user, never the folder the program happens
        // to stand in (its scans and its own work folder).
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        setDirectory(QDir::homePath());
        return;
    }
    const bool save = shown.kind == DialogKind::SaveFile;
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& f : shown.filters)
        filters << qtFilter(f, texts);
    if (!filters.isEmpty())
        setNameFilters(filters);
    QString initial = qs(shown.initialName);
    if (initial.contains(QLatin1Char('/'))) {
        const int slash = int(initial.lastIndexOf(QLatin1Char('/')));
        setDirectory(initial.left(slash + 1));
        initial = initial.mid(slash + 1);
    }
    if (!initial.isEmpty())
        selectFile(initial); // the name box holds it, selected, so that typing replaces it
}

void FileDialog::accept() {
    QLineEdit* box = nameBox(*this);
    const QString typed = box ? box->text().trimmed() : QString();
    if (!typed.contains(QLatin1Char('*')) && !typed.contains(QLatin1Char('?'))) {
        QFileDialog::accept();
        return;
    }
    for (const QString& filter : nameFilters()) {
        const QStringList patterns =
            filter.section(QLatin1Char('('), -1).chopped(1).split(QLatin1Char(' '));
        if (patterns.contains(typed, Qt::CaseInsensitive)) {
            selectNameFilter(filter);
            box->selectAll();
            return;
        }
    }
    QApplication::beep(); // a pattern of no filter: nothing to save or open under it
    box->selectAll();
}

} // namespace ui
