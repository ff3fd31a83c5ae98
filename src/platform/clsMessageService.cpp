#include "platform/clsMessageService.h"
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScopeGuard>

namespace qv {

clsMessageService& clsMessageService::Instance() {
    static clsMessageService service;
    return service;
}

namespace {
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

int ShowBox(const MessageRequest& r) {
    QMessageBox box;
    box.setWindowTitle(r.strTitle);
    box.setText(r.strPrompt);
    switch (r.lButtons & 0x70) {
    case MsgBox::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgBox::Question: box.setIcon(QMessageBox::Question); break;
    case MsgBox::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgBox::Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton sb; int result; };
    QList<B> buttons;
    switch (r.lButtons & 7) {
    case MsgBox::OKCancel: buttons = {{QMessageBox::Ok, MsgBox::OK}, {QMessageBox::Cancel, MsgBox::Cancel}}; break;
    case MsgBox::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, MsgBox::Abort}, {QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Ignore, MsgBox::Ignore}};
        break;
    case MsgBox::YesNoCancel:
        buttons = {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}, {QMessageBox::Cancel, MsgBox::Cancel}};
        break;
    case MsgBox::YesNo: buttons = {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}}; break;
    case MsgBox::RetryCancel: buttons = {{QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Cancel, MsgBox::Cancel}}; break;
    default: buttons = {{QMessageBox::Ok, MsgBox::OK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.sb;
    box.setStandardButtons(all);
    const int def = (r.lButtons & MsgBox::DefaultButton3) ? 2 : (r.lButtons & MsgBox::DefaultButton2) ? 1 : 0;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].sb);
    const int clicked = box.exec();
    for (const B& b : buttons)
        if (b.sb == clicked) return b.result;
    return buttons.size() > 1 ? MsgBox::Cancel : MsgBox::OK;
}

QString QtFilter(const QString& pipeFilter) {
    // "Name|*.a;*.b|Other|*.c" -> "Name (*.a *.b);;Other (*.c)"
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}
} // namespace

int clsMessageService::Show(const MessageRequest& request) {
    m_history.append(request);
    ++m_lOpen;
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnMessage) return m_fnMessage(request);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        return ShowBox(request);
    return DefaultResult(request.lButtons);
}

QString clsMessageService::AskFile(const FileRequest& request) {
    ++m_lOpen;
    auto done = qScopeGuard([this] { --m_lOpen; });
    if (m_fnFile) return m_fnFile(request);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QString();
    const QString filter = QtFilter(request.strFilter);
    if (request.lKind == 1)
        return QFileDialog::getSaveFileName(nullptr, request.strTitle, request.strFolder, filter);
    return QFileDialog::getOpenFileName(nullptr, request.strTitle, request.strFolder, filter);
}

} // namespace qv
