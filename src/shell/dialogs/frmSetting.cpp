/*
 * Builds and runs the options dialog. The constructor lays out three group boxes with default
 * values, ShowSetting fills them from the shared panel (m_objPages) and runs the dialog modally
 * through the message service, and an event filter checks each of the four number fields as the
 * focus leaves it. CheckNumberText turns a field's text into a rounded 32-bit value held within
 * its limits, and ValidateField either writes that value back or keeps the focus on a text it
 * rejects. OK checks all four fields again and copies every widget into a clsPanelOptions that
 * starts from the panel's current options. It then hands that value to
 * clsDesignChanges::SetPanelOptions and accepts; with no panel it rejects.
 */
#include "shell/dialogs/frmSetting.h"
#include "model/clsPages.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modVariant.h"
#include "design/clsDesignChanges.h"
#include "design/clsPanelOptions.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Grid spacing is in twips and canvas size in pixels. ValidateField uses the grid pair for the two
// grid fields and the canvas pair for the other two.
constexpr qint32 kGridMin = 30, kGridMax = 500;
constexpr qint32 kCanvasMin = 100, kCanvasMax = 10000;

// The English text, '#' and the number: Caption("Grid", 4010) gives "Grid#4010". LocalizeForm,
// called at the end of the constructor, works on these texts.
QString Caption(const char* english, int id) { return QString::fromUtf8(english) + QLatin1Char('#') + QString::number(id); }

// The fixed width fits seven zeros plus 16 pixels. Input is capped at 12 characters, and
// CheckNumberText still rejects any value that does not fit 32 bits.
QLineEdit* NumberField(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaxLength(12);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    return e;
}

// Being the buddy, the label's mnemonic moves the focus to its field.
QLabel* FieldLabel(const char* english, int id, QLineEdit* buddy, QWidget* parent) {
    auto* l = new QLabel(Caption(english, id), parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Built once, on the first call. Each name's position is the m_lDisplay value and also its index
// in the combo box (0 is "VGA (640x480)", 9 is "WUXGA (1920x1200)"), so Fill and cmdOK_Click use
// the index directly.
const QStringList& frmSetting::DisplayPresetNames() {
    static const QStringList names{
        QStringLiteral("VGA (640x480)"),     QStringLiteral("SVGA (800x600)"),     QStringLiteral("XGA (1024x768)"),
        QStringLiteral("WXGA (1280x768)"),   QStringLiteral("WXGA+ (1440x900)"),   QStringLiteral("SXGA (1280x1024)"),
        QStringLiteral("SXGA+ (1400x1050)"), QStringLiteral("WSXGA+ (1680x1050)"), QStringLiteral("UXGA (1600x1200)"),
        QStringLiteral("WUXGA (1920x1200)")};
    return names;
}

// Traces with the grid limits 30..500: "" or blanks skip parsing and leave d = 0, which gives 30.
// "12" gives 30, "120.4" gives 120, "750" gives 500, "abc" gives none, and "1e12" gives none
// because it lies outside the 32-bit range.
std::optional<qint32> frmSetting::CheckNumberText(const QString& text, qint32 lMin, qint32 lMax) {
    double d = 0;
    if (!text.trimmed().isEmpty() && !TryParseNumber(text, d)) return std::nullopt;
    const double r = RoundHalfEven(d);
    // The range is checked before the cast, because converting a double outside the qint32 range
    // is undefined behaviour.
    if (!std::isfinite(r) || r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        return std::nullopt;
    const auto v = static_cast<qint32>(r);
    // When v equals lMin this returns the same value, so only values below lMin actually change.
    if (v <= lMin) return lMin;
    if (v > lMax) return lMax;
    return v;
}

// Every widget is parented to a group box or to the dialog, so Qt deletes them along with the
// dialog. The start values (120, 120, 800, 600, preset 1, display type) match clsPanelOptions'
// defaults.
frmSetting::frmSetting(clsDesignChanges& changes, QWidget* parent) : QDialog(parent), m_changes(changes) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(Caption("Option", 4000));
    setModal(true);
    // Removes the title bar's context-help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Grid
    auto* fraGUI = new QGroupBox(Caption("Grid", 4010), this);
    fraGUI->setObjectName(QStringLiteral("fraGUI"));
    m_chkShowGrid = new QCheckBox(Caption("Show grid", 4011), fraGUI);
    m_chkShowGrid->setObjectName(QStringLiteral("chkShowGrid"));
    auto* lblScale = new QLabel(Caption("The scale on grid : twip", 4014), fraGUI);
    m_txtGridWidth = NumberField("txtGridWidth", fraGUI);
    m_txtGridHeight = NumberField("txtGridHeight", fraGUI);
    auto* gGrid = new QGridLayout(fraGUI);
    gGrid->addWidget(m_chkShowGrid, 0, 0, 1, 5);
    gGrid->addWidget(lblScale, 1, 0, 1, 5);
    gGrid->addWidget(FieldLabel("Width :", 4013, m_txtGridWidth, fraGUI), 2, 0);
    gGrid->addWidget(m_txtGridWidth, 2, 1);
    gGrid->addWidget(FieldLabel("Height :", 4012, m_txtGridHeight, fraGUI), 2, 2);
    gGrid->addWidget(m_txtGridHeight, 2, 3);
    gGrid->setColumnStretch(4, 1);
    gGrid->setColumnMinimumWidth(0, 70);

    // Canvas
    auto* fraCanvas = new QGroupBox(Caption("Canvas", 4004), this);
    fraCanvas->setObjectName(QStringLiteral("fraCanvas"));
    auto* lblSize = new QLabel(Caption("Size :", 4007), fraCanvas);
    // The index of each radio button equals the m_lCanvasSizeType it stands for (0 display preset,
    // 1 custom). Both share fraCanvas as parent, so Qt's auto-exclusive radio buttons let only one
    // be checked.
    m_optType[0] = new QRadioButton(Caption("Display", 4005), fraCanvas);
    m_optType[0]->setObjectName(QStringLiteral("optType0"));
    m_optType[1] = new QRadioButton(Caption("Custom", 4006), fraCanvas);
    m_optType[1]->setObjectName(QStringLiteral("optType1"));
    m_cmbDisplay = new QComboBox(fraCanvas);
    m_cmbDisplay->setObjectName(QStringLiteral("cmbDisplay"));
    m_cmbDisplay->addItems(DisplayPresetNames());
    m_txtCanvasWidth = NumberField("txtCanvasWidth", fraCanvas);
    m_txtCanvasHeight = NumberField("txtCanvasHeight", fraCanvas);
    auto* gCanvas = new QGridLayout(fraCanvas);
    gCanvas->addWidget(lblSize, 0, 0, 1, 5);
    gCanvas->addWidget(m_optType[0], 1, 0);
    gCanvas->addWidget(m_cmbDisplay, 1, 1, 1, 3);
    gCanvas->addWidget(m_optType[1], 2, 0);
    gCanvas->addWidget(FieldLabel("Width :", 4008, m_txtCanvasWidth, fraCanvas), 3, 0);
    gCanvas->addWidget(m_txtCanvasWidth, 3, 1);
    gCanvas->addWidget(FieldLabel("Height :", 4009, m_txtCanvasHeight, fraCanvas), 3, 2);
    gCanvas->addWidget(m_txtCanvasHeight, 3, 3);
    gCanvas->setColumnStretch(4, 1);
    gCanvas->setColumnMinimumWidth(0, 70);

    // Run window
    auto* fraRun = new QGroupBox(Caption("Window", 4001), this);
    fraRun->setObjectName(QStringLiteral("fraRun"));
    m_chkShowOnTop = new QCheckBox(Caption("Operation Panel window always shows on top", 4003), fraRun);
    m_chkShowOnTop->setObjectName(QStringLiteral("chkShowOnTop"));
    m_chkHideToolBar = new QCheckBox(Caption("Tool Bar hides when Operation Panel runs ", 4002), fraRun);
    m_chkHideToolBar->setObjectName(QStringLiteral("chkHideToolBar"));
    auto* vRun = new QVBoxLayout(fraRun);
    vRun->addWidget(m_chkShowOnTop);
    vRun->addWidget(m_chkHideToolBar);

    m_cmdOK = new QPushButton(Caption("OK", 4015), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is pressed by Enter while a line edit has the focus. That is why
    // cmdOK_Click validates every field again.
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(Caption("Cancel", 4016), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(fraGUI);
    main->addWidget(fraCanvas);
    main->addWidget(fraRun);
    main->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order follows the frames top to bottom.
    setTabOrder(m_chkShowGrid, m_txtGridWidth);
    setTabOrder(m_txtGridWidth, m_txtGridHeight);
    setTabOrder(m_txtGridHeight, m_optType[0]);
    setTabOrder(m_optType[0], m_cmbDisplay);
    setTabOrder(m_cmbDisplay, m_optType[1]);
    setTabOrder(m_optType[1], m_txtCanvasWidth);
    setTabOrder(m_txtCanvasWidth, m_txtCanvasHeight);
    setTabOrder(m_txtCanvasHeight, m_chkShowOnTop);
    setTabOrder(m_chkShowOnTop, m_chkHideToolBar);
    setTabOrder(m_chkHideToolBar, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);

    // Each number field gets its start text and the dialog as its event filter. The filter runs
    // the focus-out check.
    for (QLineEdit* e : {m_txtGridWidth, m_txtGridHeight, m_txtCanvasWidth, m_txtCanvasHeight}) {
        e->setText(e == m_txtCanvasWidth ? QStringLiteral("800")
                   : e == m_txtCanvasHeight ? QStringLiteral("600")
                                            : QStringLiteral("120"));
        e->installEventFilter(this);
    }
    m_optType[0]->setChecked(true);
    m_cmbDisplay->setCurrentIndex(1);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last, after every caption above exists.
    LocalizeForm(this);
}

frmSetting::~frmSetting() = default;

// With no panel set, the fields keep whatever they already show.
void frmSetting::Fill() {
    if (!m_objPages) return;
    const clsPages& p = *m_objPages;
    m_chkShowGrid->setChecked(p.m_bShowGrid);
    m_txtGridWidth->setText(QString::number(p.m_lFormGridWidth));
    m_txtGridHeight->setText(QString::number(p.m_lFormGridHeight));
    m_txtCanvasWidth->setText(QString::number(p.m_lCanvasWidth));
    m_txtCanvasHeight->setText(QString::number(p.m_lCanvasHeight));
    // Any size type other than custom is read as a display preset.
    m_optType[p.m_lCanvasSizeType == 1 ? 1 : 0]->setChecked(true);
    // A preset outside the list shows no entry (and OK then keeps it).
    m_cmbDisplay->setCurrentIndex(p.m_lDisplay >= 0 && p.m_lDisplay < m_cmbDisplay->count() ? p.m_lDisplay : -1);
    m_chkShowOnTop->setChecked(p.m_bShowOnTop);
    m_chkHideToolBar->setChecked(p.m_bHideToolBar);
}

// The size is fixed by adjustSize before centring, so the dialog's centre lands on the centre of
// the owner's top-level frame. accept() is called only in cmdOK_Click, so a true result means the
// options were applied.
bool frmSetting::ShowSetting() {
    Fill();
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        const QRect o = owner->window()->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
    // The focus goes to the first control in the tab order.
    m_chkShowGrid->setFocus();
    return clsMessageService::Instance().ExecDialog(*this) == QDialog::Accepted;
}

// Returns false only when CheckNumberText gives none. Otherwise the field shows the held value,
// for example "  45.2" becomes "45" and "9" in a grid field becomes "30".
bool frmSetting::ValidateField(QLineEdit* field) {
    const bool grid = field == m_txtGridWidth || field == m_txtGridHeight;
    const std::optional<qint32> v =
        CheckNumberText(field->text(), grid ? kGridMin : kCanvasMin, grid ? kGridMax : kCanvasMax);
    if (!v) {
        field->selectAll();
        // The field loses the focus only after this event; take it back then.
        QTimer::singleShot(0, field, [field] {
            // The timer's context is the field, so the call is dropped if the field is gone before
            // it fires.
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        });
        return false;
    }
    // Writes back the value as plain digits, which cmdOK_Click later reads with toInt.
    field->setText(QString::number(*v));
    return true;
}

// Installed only on the four number fields; the qobject_cast skips anything else. The event is
// still passed to QDialog::eventFilter, so the field receives its focus-out as usual.
bool frmSetting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        auto* field = qobject_cast<QLineEdit*>(watched);
        // The event type was checked as FocusOut, so the cast to QFocusEvent is valid.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window is no leaving of the field, and Cancel must
        // always be able to close the dialog.
        if (field && isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != m_cmdCancel)
            ValidateField(field);
    }
    return QDialog::eventFilter(watched, event);
}

// Without a panel there is nothing to write into, and the dialog closes as if cancelled.
void frmSetting::cmdOK_Click() {
    if (!m_objPages) {
        reject();
        return;
    }
    // Enter presses OK without the focus leaving a field: check every field again.
    for (QLineEdit* e : {m_txtGridWidth, m_txtGridHeight, m_txtCanvasWidth, m_txtCanvasHeight})
        if (!ValidateField(e)) return;
    // Starting from the panel's own options keeps any value the widgets cannot express, such as a
    // display preset outside the list.
    clsPanelOptions o = clsPanelOptions::From(*m_objPages);
    o.m_bShowGrid = m_chkShowGrid->isChecked();
    // ValidateField has just rewritten each text as an in-range integer, so toInt reads it back
    // exactly.
    o.m_lFormGridWidth = m_txtGridWidth->text().toInt();
    o.m_lFormGridHeight = m_txtGridHeight->text().toInt();
    // Gives -1 only when neither radio button is checked.
    o.m_lCanvasSizeType = m_optType[0]->isChecked() ? 0 : m_optType[1]->isChecked() ? 1 : -1;
    // Index -1 (no entry shown) keeps the preset taken from the panel.
    if (m_cmbDisplay->currentIndex() >= 0) o.m_lDisplay = m_cmbDisplay->currentIndex();
    o.m_lCanvasWidth = m_txtCanvasWidth->text().toInt();
    o.m_lCanvasHeight = m_txtCanvasHeight->text().toInt();
    o.m_bShowOnTop = m_chkShowOnTop->isChecked();
    o.m_bHideToolBar = m_chkHideToolBar->isChecked();
    // Applied before accept(), so when ShowSetting returns true the panel already holds the new
    // values for the caller's window follow-ups.
    m_changes.SetPanelOptions(*m_objPages, o);
    accept();
}

} // namespace qv
