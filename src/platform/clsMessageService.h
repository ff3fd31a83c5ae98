#pragma once
// clsMessageService: the one way the program shows message boxes and asks modal
// questions (file names). Tests install an answerer so that nothing ever blocks on
// a dialog; every request is recorded so tests can check what the user was told.
// Without an answerer it shows a real QMessageBox when a widget application runs,
// and answers the default otherwise (headless tools).
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

// Buttons and icon values of a standard message box, and its results.
namespace MsgBox {
enum : int {
    OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5,
    Critical = 16, Question = 32, Exclamation = 48, Information = 64,
    DefaultButton2 = 256, DefaultButton3 = 512
};
enum Result : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
} // namespace MsgBox

struct MessageRequest {
    QString strPrompt;
    QString strTitle;
    int lButtons = 0;
    // Shown while a caller that must not wait was running (see BeginModeless):
    // nobody was asked, the caller got the default button.
    bool bModeless = false;
};

// A modal file question: kind 0 open, 1 save.
struct FileRequest {
    int lKind = 0;
    QString strTitle;
    QString strFilter; // "Text|*.ext|Other|*.x;*.y" form
    QString strFolder;
    int lFlags = 0;    // the caller's dialog flags, passed on to answerers
};

class clsMessageService {
public:
    using MessageAnswerer = std::function<int(const MessageRequest&)>;
    using FileAnswerer = std::function<QString(const FileRequest&)>;

    static clsMessageService& Instance();

    // Shows (or answers) a message box and returns its result.
    int Show(const MessageRequest& request);
    // Asks for a file name; empty text when cancelled.
    QString AskFile(const FileRequest& request);

    void SetMessageAnswerer(MessageAnswerer answerer) { m_fnMessage = std::move(answerer); }
    void SetFileAnswerer(FileAnswerer answerer) { m_fnFile = std::move(answerer); }

    // Every message request since the last ClearHistory, oldest first.
    const QList<MessageRequest>& History() const { return m_history; }
    void ClearHistory() { m_history.clear(); }
    // True while a message box is open (lets run-time error reports avoid stacking).
    bool IsShowing() const { return m_lOpen > 0; }

    // Between BeginModeless and EndModeless (nested pairs count) a box must not
    // hold its caller: an automation client is waiting for the reply of the call
    // that raised it. A real box is then left on screen without a modal loop and
    // the caller gets the default button at once; answerers are not asked (the
    // request is recorded with bModeless set). File questions answer "cancelled".
    void BeginModeless() { ++m_lModeless; }
    void EndModeless() { if (m_lModeless > 0) --m_lModeless; }
    bool IsModeless() const { return m_lModeless > 0; }

private:
    clsMessageService() = default;
    MessageAnswerer m_fnMessage;
    FileAnswerer m_fnFile;
    QList<MessageRequest> m_history;
    int m_lOpen = 0;
    int m_lModeless = 0;
};

} // namespace qv
