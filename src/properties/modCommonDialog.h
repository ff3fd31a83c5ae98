#pragma once
// modCommonDialog: the colour and font choosers of property editing and the
// placing of property dialogs under the grid's editor. The choosers are Qt's
// QColorDialog and QFontDialog, asked through clsMessageService so that tests
// answer them.
//
// clsCommonDialog is the chooser object a caller keeps: the colour chooser starts
// from the colour chosen last with the same object. The binding dialog and the
// main window's property editing share one (SharedCommonDialog), so the chooser
// remembers the last colour for the whole session.
#include <QString>
#include <QVariant>

class QWidget;

namespace qv {

class clsCommonDialog {
public:
    // The colour number (red in the lowest byte) the colour chooser starts from;
    // the chosen colour becomes it.
    qint32 m_lColor = 0;
};

clsCommonDialog& SharedCommonDialog();

// Kinds of ShowCommonDialog.
enum : qint32 { COMMONDIALOG_COLOR = 3, COMMONDIALOG_FONT = 4 };

// Shows a chooser. Kind 3: the colour chooser, starting from the dialog object's
// colour (strCurrent is not used); vResult the chosen colour number. Kind 4: the
// font chooser, starting from the font text strCurrent ("name,size,bold,italic,
// strikethrough,underline"; empty: the default font of the interface language,
// size 9, no styles); vResult the chosen font text in the same form. Other kinds
// show nothing and leave vResult alone. True when shown; a cancelled chooser gives
// vResult "" and True. False — nothing shown — for a font text of fewer than six
// parts or one that cannot be read; strUnused is not used.
bool ShowCommonDialog(clsCommonDialog& dlg, qint32 lKind, QVariant& vResult, const QString& strUnused,
                      const QString& strCurrent);

// Where a dialog goes under an editor whose left edge is x and bottom edge y
// (screen twips): its right edge at x, its top at y, kept on the virtual screen
// (pulled up 30 pixels more when it would run off the bottom). The caller adds the
// editor's width to lLeft to line the dialog's right edge up with the editor's.
void GetDialogPosition(QWidget* dialog, qint32 x, qint32 y, qint32& lLeft, qint32& lTop);

} // namespace qv
