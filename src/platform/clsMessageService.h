#pragma once
// clsMessageService: the one way the program shows message boxes and asks modal
// questions (file names, colours, fonts, and the program's own modal dialogs).
// Tests install an answerer so that nothing ever blocks on a dialog; every message
// request is recorded so tests can check what the user was told. Without an
// answerer it shows the real dialog when a widget application runs on a screen,
// and answers the default (or "cancelled") otherwise (headless tools, offscreen).
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;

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

// A modal colour question; the chooser starts on clrInitial.
struct ColorRequest {
    QString strTitle;
    QColor clrInitial = Qt::black;
};

// A modal font question; the chooser starts on fntInitial (family, point size,
// bold, italic, strike-out and underline are what callers read back).
struct FontRequest {
    QString strTitle;
    QFont fntInitial;
};

class clsMessageService {
public:
    using MessageAnswerer = std::function<int(const MessageRequest&)>;
    using FileAnswerer = std::function<QString(const FileRequest&)>;
    // Answers give std::nullopt for "cancelled".
    using ColorAnswerer = std::function<std::optional<QColor>(const ColorRequest&)>;
    using FontAnswerer = std::function<std::optional<QFont>(const FontRequest&)>;
    // Gets the dialog fully set up, as exec() would show it (not shown); it may
    // work its widgets and gives the result the dialog ended with, for example
    // dialog.accept(); return dialog.result();
    using DialogAnswerer = std::function<int(QDialog&)>;

    static clsMessageService& Instance();

    // Shows (or answers) a message box and returns its result.
    int Show(const MessageRequest& request);
    // Asks for a file name; empty text when cancelled.
    QString AskFile(const FileRequest& request);
    // Asks for a colour (QColorDialog) or a font (QFontDialog); none when cancelled.
    // A font's family the machine lacks comes back as asked, not as the family
    // the dialog showed for it, unless the user picked another family. Without a
    // font answerer the dialog answerer, when set, gets the font dialog.
    std::optional<QColor> AskColor(const ColorRequest& request);
    std::optional<QFont> AskFont(const FontRequest& request);
    // Shows one of the program's own modal dialogs and gives its result
    // (QDialog::Accepted / Rejected, or whatever done() was given). Without an
    // answerer and without a screen it is not shown and the result is Rejected;
    // between BeginModeless and EndModeless likewise. The caller keeps ownership.
    int ExecDialog(QDialog& dialog);

    void SetMessageAnswerer(MessageAnswerer answerer) { m_fnMessage = std::move(answerer); }
    void SetFileAnswerer(FileAnswerer answerer) { m_fnFile = std::move(answerer); }
    void SetColorAnswerer(ColorAnswerer answerer) { m_fnColor = std::move(answerer); }
    void SetFontAnswerer(FontAnswerer answerer) { m_fnFont = std::move(answerer); }
    void SetDialogAnswerer(DialogAnswerer answerer) { m_fnDialog = std::move(answerer); }

    // Every message request since the last ClearHistory, oldest first.
    const QList<MessageRequest>& History() const { return m_history; }
    void ClearHistory() { m_history.clear(); }
    // True while a message box or a modal question is open (lets run-time error
    // reports avoid stacking).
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
    ColorAnswerer m_fnColor;
    FontAnswerer m_fnFont;
    DialogAnswerer m_fnDialog;
    QList<MessageRequest> m_history;
    int m_lOpen = 0;
    int m_lModeless = 0;
};

} // namespace qv
