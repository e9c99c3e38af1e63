// Printing through the desktop's print system: Qt's print dialog and printer.
#include "ui/qt/LiveDesk.h"
#include "ui/qt/ToolkitImpl.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ui {

namespace {

constexpr double kScreenDpi = 96.0;

// The picture at its size on paper, shrunk to the printable area when larger, centred.
QRectF placeOnPage(const QPrinter& printer, QSize picture) {
    // Only the size is used below, since a painter on the printer has its origin at the corner of
    // the printable area.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // At 600 dots per inch one picture pixel becomes 6.25 printer dots, so 960 by 480 pixels take
    // 6000 by 3000. On a printable area of 4800 by 6800 that shrinks to 4800 by 2400, placed at
    // (0, 2200).
    const double perPixel = printer.resolution() / kScreenDpi;
    QSizeF size(picture.width() * perPixel, picture.height() * perPixel);
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    return {(page.width() - size.width()) / 2, (page.height() - size.height()) / 2, size.width(),
            size.height()};
}

} // namespace

PrintOutcome Toolkit::printBitmap(Handle owner, Handle bitmap, std::string_view documentName) {
    if (!isBitmap(bitmap))
        return PrintOutcome::Failed;
    const bool hasPrinter = impl_->desk.printerAvailable();
    if (!hasPrinter && !impl_->desk.printsToFile())
        return PrintOutcome::NoPrinter;
    if (!impl_->printer) // kept, so the user's choices hold for the next print of the run
        impl_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = *impl_->printer;
    printer.setDocName(qs(documentName));
    if (!hasPrinter && printer.outputFileName().isEmpty()) {
        // No printer: the dialog offers a PDF file, named after the document, in the home folder.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir::home().filePath(qs(documentName) + QStringLiteral(".pdf")));
    }
    DialogRecord r;
    r.kind = DialogKind::Print;
    // An owner that is gone, or is a bitmap, becomes 0.
    r.owner = exists(owner) ? owner : 0;
    r.title = std::string(documentName);
    // No value means cancelled, an empty string means print with the printer as the dialog left
    // it, and any other string is the path of a PDF file to write instead.
    const std::optional<std::string> choice = impl_->desk.printDialog(r);
    impl_->desk.inputTaken();
    if (!choice)
        return PrintOutcome::Cancelled;
    // Read after the dialog, so that what is put back at the end includes the user's choices.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString file = printer.outputFileName();
    if (!choice->empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(choice->c_str()));
    }
    const QImage picture = impl_->imageOf(bitmap);
    QPainter painter;
    const bool began = painter.begin(&printer);
    if (began) {
        painter.drawImage(placeOnPage(printer, picture.size()), picture);
        painter.end();
    }
    if (!choice->empty()) { // this once only
        // The name goes back before the format, because setting a file name can itself change the
        // output format. This also runs when painting could not begin.
        printer.setOutputFileName(file);
        printer.setOutputFormat(format);
    }
    return began ? PrintOutcome::Printed : PrintOutcome::Failed;
}

bool LiveDesk::printerAvailable() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool LiveDesk::printsToFile() {
    // A printer of its own, so that asking does not disturb the settings of the kept one.
    QPrinter probe;
    probe.setOutputFormat(QPrinter::PdfFormat);
    return probe.outputFormat() == QPrinter::PdfFormat && probe.isValid();
}

std::optional<std::string> LiveDesk::printDialog(const DialogRecord& shown) {
    // The dialog works directly on the kept printer, which printBitmap() has made by now, so the
    // choices are already in it and an empty string suffices as the answer.
    QPrintDialog dialog(impl_->printer.get(), ownerWidget(shown.owner));
    const ShownTexts& texts = impl_->texts;
    dialog.setWindowTitle(texts(QStringLiteral("印刷 - %1")).arg(texts(shown.title)));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::string();
}

} // namespace ui
