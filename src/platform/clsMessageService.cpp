/*
 * Routes every message box and modal question through a single instance. Each call first checks
 * the modeless count, then counts itself as open while it runs. It then asks the installed
 * answerer, else the real Qt dialog when a widget application runs on a real screen, else gives a
 * default or "cancelled" answer. The helpers turn the numeric MsgBox flags into Qt buttons, icon
 * and default button. They also turn the pipe-separated filter text into Qt's filter syntax.
 */
#include "platform/clsMessageService.h"
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QScopeGuard>

namespace qv {

// A function-local static: it is built on first use, and the private constructor leaves this as
// the only instance.
clsMessageService& clsMessageService::Instance() {
    static clsMessageService service;
    return service;
}

namespace {
// The low three bits choose the button set; for example 4|32 (YesNo with Question) gives 4 & 7 =
// 4, answered Yes.
int DefaultResult(int buttons) {
    switch (buttons & 7) {
    case MsgBox::OKCancel: return MsgBox::OK;
    case MsgBox::AbortRetryIgnore: return MsgBox::Abort;
    case MsgBox::YesNoCancel:
    case MsgBox::YesNo: return MsgBox::Yes;
    case MsgBox::RetryCancel: return MsgBox::Retry;
    default: return MsgBox::OK;
    }
}

struct BoxButton {
    QMessageBox::StandardButton sb;
    int result;
};

// The list order is the order the DefaultButton2/3 flags index into, and it is never empty.
QList<BoxButton> BoxButtons(int lButtons) {
    switch (lButtons & 7) {
    case MsgBox::OKCancel: return {{QMessageBox::Ok, MsgBox::OK}, {QMessageBox::Cancel, MsgBox::Cancel}};
    case MsgBox::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgBox::Abort}, {QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Ignore, MsgBox::Ignore}};
    case MsgBox::YesNoCancel:
        return {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}, {QMessageBox::Cancel, MsgBox::Cancel}};
    case MsgBox::YesNo: return {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}};
    case MsgBox::RetryCancel: return {{QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Cancel, MsgBox::Cancel}};
    default: return {{QMessageBox::Ok, MsgBox::OK}};
    }
}

void SetUpBox(QMessageBox& box, const MessageRequest& r, const QList<BoxButton>& buttons) {
    box.setWindowTitle(r.strTitle);
    box.setText(r.strPrompt);
    // The icon values are the 0x70 bits taken together (Exclamation 48 is 16|32), so the masked
    // value is compared, not single bits.
    switch (r.lButtons & 0x70) {
    case MsgBox::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgBox::Question: box.setIcon(QMessageBox::Question); break;
    case MsgBox::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgBox::Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QMessageBox::StandardButtons all;
    for (const BoxButton& b : buttons) all |= b.sb;
    box.setStandardButtons(all);
    // DefaultButton3 is checked first; for example 3|512 picks index 2 (Cancel). With YesNo and
    // DefaultButton3 the index is past the list, and Qt keeps its own default.
    const int def = (r.lButtons & MsgBox::DefaultButton3) ? 2 : (r.lButtons & MsgBox::DefaultButton2) ? 1 : 0;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].sb);
}

int ShowBox(const MessageRequest& r) {
    const QList<BoxButton> buttons = BoxButtons(r.lButtons);
    QMessageBox box;
    SetUpBox(box, r, buttons);
    const int clicked = box.exec();
    for (const BoxButton& b : buttons)
        if (b.sb == clicked) return b.result;
    // A returned code that matches no listed button counts as Cancel for a multi-button box and OK
    // for the OK-only box.
    return buttons.size() > 1 ? MsgBox::Cancel : MsgBox::OK;
}

// The user still sees the box; nobody waits for it (it deletes itself when closed).
void ShowModelessBox(const MessageRequest& r) {
    // It has no parent; WA_DeleteOnClose frees it when the user closes it.
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    SetUpBox(*box, r, BoxButtons(r.lButtons));
    box->show();
}

// The button that Enter would press.
int DefaultButtonResult(int lButtons) {
    const QList<BoxButton> buttons = BoxButtons(lButtons);
    const int def = (lButtons & MsgBox::DefaultButton3) ? 2 : (lButtons & MsgBox::DefaultButton2) ? 1 : 0;
    // When the flag points past the list, the first button answers.
    return def < buttons.size() ? buttons[def].result : buttons.first().result;
}

// Requires a widget QApplication (not a core or GUI-only one) on a platform other than offscreen.
bool RealBoxes() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen");
}

QString QtFilter(const QString& pipeFilter) {
    // "Name|*.a;*.b|Other|*.c" -> "Name (*.a *.b);;Other (*.c)"
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    // Names and patterns go in pairs; a trailing name without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A name that shows its patterns already ("Panel File (*.xml)") keeps its own.
        out << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}
} // namespace

std::optional<QColor> clsMessageService::AskColor(const ColorRequest& request) {
    // In modeless mode the question counts as cancelled without being counted as open.
    if (m_lModeless > 0) return std::nullopt;
    ++m_lOpen;
    // The guard lowers the count on every return path, including an exception thrown by an
    // answerer.
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnColor) return m_fnColor(request);
    if (!RealBoxes()) return std::nullopt;
    const QColor c = QColorDialog::getColor(request.clrInitial, QApplication::activeWindow(), request.strTitle);
    // An invalid colour is how QColorDialog reports cancel.
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<QFont> clsMessageService::AskFont(const FontRequest& request) {
    if (m_lModeless > 0) return std::nullopt;
    ++m_lOpen;
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnFont) return m_fnFont(request);
    // A dialog answerer can answer the font dialog even with no screen.
    if (!m_fnDialog && !RealBoxes()) return std::nullopt;
    QFontDialog dialog(request.fntInitial, QApplication::activeWindow());
    dialog.setWindowTitle(request.strTitle);
    // The dialog lists installed families only: a family the machine lacks is
    // shown as the one that stands in for it.
    const QString shownFamily = dialog.currentFont().family();
    int result = QDialog::Rejected;
    if (m_fnDialog) {
        // As in ExecDialog, an answerer that never ends the dialog leaves Rejected.
        dialog.setResult(QDialog::Rejected);
        result = m_fnDialog(dialog);
        // Hides the dialog in case the answerer showed it.
        dialog.hide();
    } else {
        result = dialog.exec();
    }
    if (result != QDialog::Accepted) return std::nullopt;
    QFont f = dialog.selectedFont();
    // The stand-in is for drawing only: unless the user picked another family,
    // the one asked for stays (changing a size must not move a panel written
    // elsewhere onto this machine's fonts).
    if (f.family() == shownFamily && !request.fntInitial.family().isEmpty())
        f.setFamily(request.fntInitial.family());
    return f;
}

int clsMessageService::ExecDialog(QDialog& dialog) {
    if (m_lModeless > 0) return QDialog::Rejected;
    ++m_lOpen;
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnDialog) {
        // An answerer that only works the widgets and ends the dialog with
        // accept()/reject() leaves its result in the dialog.
        dialog.setResult(QDialog::Rejected);
        const int r = m_fnDialog(dialog);
        // Hides the dialog in case the answerer showed it.
        dialog.hide();
        return r;
    }
    if (!RealBoxes()) return QDialog::Rejected;
    return dialog.exec();
}

int clsMessageService::Show(const MessageRequest& request) {
    // The request is copied so that the record carries bModeless; an answerer is not called, and
    // the caller gets the Enter button at once.
    if (m_lModeless > 0) {
        MessageRequest r = request;
        r.bModeless = true;
        m_history.append(r);
        if (!m_fnMessage && RealBoxes()) ShowModelessBox(r);
        return DefaultButtonResult(r.lButtons);
    }
    // The request is recorded before anyone answers, so it is in History even if the answerer
    // throws.
    m_history.append(request);
    ++m_lOpen;
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnMessage) return m_fnMessage(request);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        return ShowBox(request);
    // With no screen, the caller gets the box's natural default: OK, Abort, Yes or Retry.
    return DefaultResult(request.lButtons);
}

QString clsMessageService::AskFile(const FileRequest& request) {
    if (m_lModeless > 0) return QString();
    ++m_lOpen;
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnFile) return m_fnFile(request);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QString();
    // Any kind other than 1 is treated as an open question.
    const bool save = request.lKind == 1;
    QFileDialog dialog(QApplication::activeWindow(), request.strTitle, QString(), QtFilter(request.strFilter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog starts in the nearest folder that exists, with no file name: a
    // folder that is missing would otherwise be offered as the name.
    QString folder = request.strFolder;
    // Walks up the parents until a folder exists; for example ".../a/missing" becomes ".../a". At
    // the root, absolutePath returns itself, the text empties, and the home folder is used.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        folder = parent == folder ? QString() : parent;
    }
    dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    if (save) {
        // A bare name gets the extension of the chosen type, as file dialogs do.
        // "Panel File (*.xml)" gives "xml"; "All Files (*.*)" gives none.
        auto suffixOf = [](const QString& nameFilter) {
            const QString first =
                nameFilter.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
            const QString ext = first.startsWith(QStringLiteral("*.")) ? first.mid(2) : QString();
            // "*.*" gives the extension "*", which is a wildcard and so yields no suffix.
            return ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')) ? QString() : ext;
        };
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        // Keeps the suffix in step when the user switches type; the dialog is also the
        // connection's context, so the lambda's reference to it never outlives it.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, suffixOf](const QString& f) { dialog.setDefaultSuffix(suffixOf(f)); });
    }
    if (dialog.exec() != QDialog::Accepted) return QString();
    // An accepted dialog with no selection gives empty text, the same as cancel.
    return dialog.selectedFiles().value(0);
}

} // namespace qv
