/*
 * Runs a frameless modal dialog that edits one property text. The text is a value, optionally
 * followed by VarsSeparator(), a direction character and a variable number, for example "10;#-5".
 * Load splits m_strProperty into the fields with m_bLoading set, so the change handlers stay
 * quiet. After that, each handler rewrites lblReflectValue in place: the value replaces the part
 * before the separator, the number and the radio buttons rebuild or patch the tail, and unticking
 * Vars drops the tail. OK takes the label's text as Property. The event filter and
 * txtInitValue_Change together strip "#", ";" and "*" from the value, and "..." opens the colour
 * chooser or the picture library depending on the property type.
 */
#include "properties/frmVarsProperty.h"
#include "model/modNotation.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "properties/modCommonDialog.h"
#include "properties/frmPicMan.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace qv {

namespace {
// Builds the same "text#id" form; for example ("OK", 6002) gives "OK#6002".
QString DesignCaption(const QString& english, int id) { return english + QLatin1Char('#') + QString::number(id); }

// Holds the separator's two characters and the '*' direction character, so a value cannot contain
// the split point Load searches for.
const QString kForbidden = QStringLiteral("#;*");
constexpr qint32 kInitValueWidth = 3045; // twips, with "..." beside it
} // namespace

// Frameless, so m_fraBorder's stylesheet border is the only visible edge.
frmVarsProperty::frmVarsProperty(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmVarsProperty"));
    setWindowTitle(DesignCaption(QStringLiteral("Property"), 6000));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_fraBorder = new QFrame(this);
    m_fraBorder->setObjectName(QStringLiteral("fraBorder"));
    m_fraBorder->setStyleSheet(QStringLiteral("QFrame#fraBorder { border: 2px solid #5b6472; }"));
    outer->addWidget(m_fraBorder);

    auto* grid = new QGridLayout(m_fraBorder);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    auto* lblReflect = new QLabel(DesignCaption(QStringLiteral("Reflect value :"), 6009), m_fraBorder);
    m_lblReflectValue = new QLabel(m_fraBorder);
    m_lblReflectValue->setObjectName(QStringLiteral("lblReflectValue"));
    m_lblReflectValue->setFrameShape(QFrame::Box);
    m_lblReflectValue->setMinimumHeight(22);
    m_lblReflectValue->setTextFormat(Qt::PlainText);
    grid->addWidget(lblReflect, 0, 0);
    grid->addWidget(m_lblReflectValue, 0, 1, 1, 2);

    auto* lblInit = new QLabel(DesignCaption(QStringLiteral("Initial value :"), 6010), m_fraBorder);
    m_txtInitValue = new QLineEdit(m_fraBorder);
    m_txtInitValue->setObjectName(QStringLiteral("txtInitValue"));
    // The filter sees a key press before the line edit inserts the character.
    m_txtInitValue->installEventFilter(this);
    m_cmdRefer = new QPushButton(QStringLiteral("..."), m_fraBorder);
    m_cmdRefer->setObjectName(QStringLiteral("cmdRefer"));
    m_cmdRefer->setAutoDefault(false);
    m_cmdRefer->setFixedWidth(30);
    grid->addWidget(lblInit, 1, 0);
    grid->addWidget(m_txtInitValue, 1, 1);
    grid->addWidget(m_cmdRefer, 1, 2);

    m_chkVars = new QCheckBox(DesignCaption(QStringLiteral("Vars"), 6003), m_fraBorder);
    m_chkVars->setObjectName(QStringLiteral("chkVars"));
    grid->addWidget(m_chkVars, 2, 1, 1, 2);

    auto* lblType = new QLabel(DesignCaption(QStringLiteral("Type :"), 6007), m_fraBorder);
    auto* types = new QHBoxLayout();
    auto* group = new QButtonGroup(this);
    // Index 0 gives direction '+', 1 gives '-' and 2 gives '*' (see DirectionChar); button ids
    // equal these indexes.
    const std::pair<const char*, int> typeTexts[3] = {{"Input", 6006}, {"Output", 6005}, {"Input / Output", 6004}};
    for (int i = 0; i < 3; ++i) {
        m_optVarsType[i] = new QRadioButton(DesignCaption(QLatin1String(typeTexts[i].first), typeTexts[i].second), m_fraBorder);
        m_optVarsType[i]->setObjectName(QStringLiteral("optVarsType%1").arg(i));
        group->addButton(m_optVarsType[i], i);
        types->addWidget(m_optVarsType[i]);
        // Only the button turning on calls the handler, so one click runs it once and not twice.
        connect(m_optVarsType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optVarsType_Click(i);
        });
    }
    types->addStretch();
    grid->addWidget(lblType, 3, 0);
    grid->addLayout(types, 3, 1, 1, 2);

    auto* lblNo = new QLabel(DesignCaption(QStringLiteral("Vars No :"), 6008), m_fraBorder);
    m_txtVarsNo = new QLineEdit(m_fraBorder);
    m_txtVarsNo->setObjectName(QStringLiteral("txtVarsNo"));
    m_txtVarsNo->setMaximumWidth(TwipsToPixelsX(1200));
    grid->addWidget(lblNo, 4, 0);
    grid->addWidget(m_txtVarsNo, 4, 1, 1, 2, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cmdOK = new QPushButton(DesignCaption(QStringLiteral("OK"), 6002), m_fraBorder);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(DesignCaption(QStringLiteral("Cancel"), 6001), m_fraBorder);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    grid->addLayout(buttons, 5, 0, 1, 3);

    // textChanged also fires for setText calls made by code, so every handler checks m_bLoading
    // first.
    connect(m_txtInitValue, &QLineEdit::textChanged, this, [this] { txtInitValue_Change(); });
    connect(m_txtVarsNo, &QLineEdit::textChanged, this, [this] { txtVarsNo_Change(); });
    // editingFinished fires on Return or when focus leaves, which is when the number is clamped.
    connect(m_txtVarsNo, &QLineEdit::editingFinished, this, [this] { txtVarsNo_Validate(); });
    connect(m_chkVars, &QCheckBox::toggled, this, [this] { chkVars_Click(); });
    connect(m_cmdRefer, &QPushButton::clicked, this, [this] { cmdRefer_Click(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

frmVarsProperty::~frmVarsProperty() = default;

// ---------------------------------------------------------------- load

void frmVarsProperty::Load() {
    // Restores m_bLoading on every exit from Load, including an exception.
    const QScopedValueRollback loading(m_bLoading, true);
    LocalizeForm(this);
    // The fields come from Property before the store is asked, so a store that
    // cannot be opened still leaves the text being edited in view.
    m_lblReflectValue->setText(m_strProperty);
    // The defaults are Vars unticked, Input and no pending bad key, so nothing from an earlier
    // showing remains.
    m_chkVars->setChecked(false);
    m_optVarsType[0]->setChecked(true);
    m_bBadKey = false;
    const int p = m_strProperty.indexOf(VarsSeparator());
    if (m_strProperty.isEmpty()) {
        m_txtInitValue->clear();
        m_txtVarsNo->clear();
    } else if (p < 0) {
        m_txtInitValue->setText(m_strProperty);
        m_txtVarsNo->clear();
    } else {
        m_txtInitValue->setText(m_strProperty.left(p));
        m_chkVars->setChecked(true);
        // The code treats the separator as two characters: for "10;#-5", p is 2, the direction is
        // at index 4 and the number is read from index 5.
        m_txtVarsNo->setText(QString::number(LenientLong(m_strProperty.mid(p + 3))));
        // When the text ends right after the separator, dir stays null and Input remains; any
        // character other than '-' or '*' also leaves Input.
        const QChar dir = m_strProperty.mid(p + 2, 1).isEmpty() ? QChar() : m_strProperty.at(p + 2);
        if (dir == QLatin1Char('-')) m_optVarsType[1]->setChecked(true);
        else if (dir == QLatin1Char('*')) m_optVarsType[2]->setChecked(true);
    }
    // The composed text is the entry text until the user changes something.
    m_lblReflectValue->setText(m_strProperty);
    m_bCancel = false;
    const int w = TwipsToPixelsX(kInitValueWidth);
    // Type 0 hides "..." and widens the edit by the button's width plus 50 twips, so the row keeps
    // its width.
    if (m_lPropertyType != 0) {
        m_txtInitValue->setFixedWidth(w);
        m_cmdRefer->show();
    } else {
        m_txtInitValue->setFixedWidth(w + m_cmdRefer->width() + TwipsToPixelsX(50));
        m_cmdRefer->hide();
    }
    // Sizes the dialog here so that the placement step in ShowModal works on the final size.
    adjustSize();
    ReadVarsMax();
}

void frmVarsProperty::ReadVarsMax() {
    // Reset first, so a limit from an earlier source or showing never carries over.
    m_lVarsMax = -1;
    if (!m_fnVarsMax) return;
    try {
        m_lVarsMax = m_fnVarsMax();
    } catch (const clsError& e) {
        m_lVarsMax = -1;
        // Text 501 gets the error's number and description; for a std::exception the fixed number
        // 5 is used instead.
        LMsgBox(501, MsgBox::Exclamation, {},
                QString::number(e.Number()) + QStringLiteral("\r\n") + e.Description() + QStringLiteral("\r\n\r\n"));
    } catch (const std::exception& e) {
        m_lVarsMax = -1;
        LMsgBox(501, MsgBox::Exclamation, {},
                QStringLiteral("5\r\n") + QString::fromUtf8(e.what()) + QStringLiteral("\r\n\r\n"));
    }
}

bool frmVarsProperty::ShowModal(const std::function<void(QWidget&)>& fnPlace) {
    Load();
    if (fnPlace) fnPlace(*this);
    m_txtInitValue->setFocus(Qt::OtherFocusReason);
    m_txtInitValue->selectAll();
    const int result = clsMessageService::Instance().ExecDialog(*this);
    // Only an end other than Accepted marks the dialog cancelled; cmdOK_Click has already cleared
    // the flag.
    if (result != QDialog::Accepted) m_bCancel = true;
    m_lVarsMax = -1;
    return !m_bCancel;
}

// ---------------------------------------------------------------- handlers

bool frmVarsProperty::eventFilter(QObject* watched, QEvent* event) {
    // The event is never consumed, so the forbidden character still arrives in the edit and
    // txtInitValue_Change removes it.
    if (watched == m_txtInitValue && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1 && kForbidden.contains(typed.at(0))) {
            m_bBadKey = true;
            m_iBadKey = typed.at(0);
            LMsgBox(502, MsgBox::Exclamation);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmVarsProperty::txtInitValue_Change() {
    if (m_bLoading) return;
    QString text = m_txtInitValue->text();
    // Removes the first occurrence of the flagged character. setText re-enters this handler with
    // the flag cleared, so the text goes through the general check and is composed there.
    if (m_bBadKey) {
        m_bBadKey = false;
        const int at = text.indexOf(m_iBadKey);
        if (at >= 0) text.remove(at, 1);
        m_txtInitValue->setText(text); // comes back here and composes
        return;
    }
    // Text that arrived without a key press (pasted) is held to the same rule.
    bool forbidden = false;
    for (QChar c : kForbidden) {
        if (text.contains(c)) {
            forbidden = true;
            text.remove(c);
        }
    }
    if (forbidden) {
        LMsgBox(502, MsgBox::Exclamation);
        m_txtInitValue->setText(text);
        return;
    }
    const QString label = m_lblReflectValue->text();
    const int p = label.indexOf(VarsSeparator());
    // Replaces only the part before the separator: a label of "10;#-5" with text "12" gives
    // "12;#-5"; without a separator the label becomes the text itself.
    m_lblReflectValue->setText(p < 0 ? text : text + label.mid(p));
}

void frmVarsProperty::txtVarsNo_Change() {
    // Runs only while Vars is ticked. Ticking Vars adds nothing by itself; the tail appears on the
    // next number change.
    if (m_bLoading || !m_chkVars->isChecked()) return;
    const QString label = m_lblReflectValue->text();
    const int p = label.indexOf(VarsSeparator());
    const QString head = p < 0 ? label : label.left(p);
    // Rebuilds the tail from the current fields; for example, value "12", Output and "7" give
    // "12;#-7".
    m_lblReflectValue->setText(head + VarsSeparator() + DirectionChar() +
                               QString::number(LenientLong(m_txtVarsNo->text())));
}

void frmVarsProperty::txtVarsNo_Validate() {
    if (m_bLoading) return;
    qint32 n = LenientLong(m_txtVarsNo->text());
    // Zero becomes 1, and a number above a known limit drops to the limit: with a limit of 100,
    // "250" becomes "100". With a limit of -1 there is no upper bound.
    if (n == 0) n = 1;
    else if (m_lVarsMax >= 0 && n > m_lVarsMax) n = m_lVarsMax;
    const QString text = QString::number(n);
    // Writes the text only when it differs, because setText fires txtVarsNo_Change, which
    // recomposes the label.
    if (m_txtVarsNo->text() != text) m_txtVarsNo->setText(text);
}

void frmVarsProperty::chkVars_Click() {
    // Acts only on unticking, when it cuts the label back to the value part.
    if (m_bLoading || m_chkVars->isChecked()) return;
    const QString label = m_lblReflectValue->text();
    const int p = label.indexOf(VarsSeparator());
    if (p >= 0) m_lblReflectValue->setText(label.left(p));
}

void frmVarsProperty::optVarsType_Click(int) {
    if (m_bLoading) return;
    // The direction is patched only when the label already has a tail.
    if (m_chkVars->isChecked() && m_lblReflectValue->text().contains(VarsSeparator())) ReplaceDirection();
}

QChar frmVarsProperty::DirectionChar() const {
    if (m_optVarsType[1]->isChecked()) return QLatin1Char('-');
    if (m_optVarsType[2]->isChecked()) return QLatin1Char('*');
    return QLatin1Char('+');
}

void frmVarsProperty::ReplaceDirection() {
    QString label = m_lblReflectValue->text();
    const int p = label.indexOf(VarsSeparator());
    if (p < 0) return;
    // The direction sits two characters after the separator's start: "12;#+7" with Output gives
    // "12;#-7". A label that ends at the separator gets the character appended.
    if (p + 2 < label.size()) label[p + 2] = DirectionChar();
    else label.append(DirectionChar());
    m_lblReflectValue->setText(label);
}

void frmVarsProperty::cmdRefer_Click() {
    if (m_lPropertyType == 1) {
        // The chooser starts at the colour being edited; a value that is no colour
        // (empty, being typed) leaves it at the one chosen last.
        qint32 current = 0;
        // Presets the shared dialog's colour only when the text reads as a colour; otherwise the
        // last chosen colour stays.
        if (TryReadColor(m_txtInitValue->text().trimmed(), current)) SharedCommonDialog().m_lColor = current;
        QVariant result;
        // When ShowCommonDialog returns false, the value is cleared.
        if (!ShowCommonDialog(SharedCommonDialog(), COMMONDIALOG_COLOR, result, QString(), m_txtInitValue->text())) {
            m_txtInitValue->clear();
            return;
        }
        if (VarTypeOf(result) == VarType::String && result.toString().isEmpty()) return;
        // Writes the 32-bit value in upper-case hex after "&H": 255 gives "&HFF" and -1 gives
        // "&HFFFFFFFF".
        m_txtInitValue->setText(QStringLiteral("&H") + QString::number(quint32(CLng(result)), 16).toUpper());
    } else if (m_lPropertyType == 2) {
        // Opens the picture library in choosing mode with the current value preselected; setText
        // on OK then recomposes the label through textChanged.
        frmPicMan dlg(this);
        dlg.SetShowType(1);
        dlg.SetSelectFile(m_txtInitValue->text());
        if (dlg.ShowPicMan()) m_txtInitValue->setText(dlg.SelectFile());
    }
}

void frmVarsProperty::cmdOK_Click() {
    // The result is the composed label, not the fields, so only what the label shows is kept.
    m_strProperty = m_lblReflectValue->text();
    m_bCancel = false;
    accept();
}

void frmVarsProperty::reject() {
    // Also covers Escape and the close button, which reach reject as well.
    m_bCancel = true;
    QDialog::reject();
}

} // namespace qv
