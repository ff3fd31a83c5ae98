/*
 * Builds the edit toolbar and the toolbox from two tables and keeps their actions by key. The
 * toolbox order list puts the pointer at index 0, so kind k sits at index k+1. Toolbox buttons are
 * made exclusive by hand: triggering one unchecks all, then checks itself. An event filter on each
 * kind's button turns a left-button drag into a QDrag carrying the kind. Refresh enables buttons
 * from the window's design, read-only, locked and page-count state.
 */
#include "shell/clsDesignToolbars.h"
#include "canvas/clsDesignInput.h"
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace qv {

namespace {

// key is the action's name and the command's argument, with null marking a separator. tip is the
// string number put into the caption. picture names the icon file, and checkable applies to edit
// buttons only.
struct ButtonSpec {
    const char* key;
    int tip;
    const char* picture;
    bool checkable;
};

// The edit toolbar left to right; null keys are separators.
const ButtonSpec kEditButtons[] = {
    {nullptr, 0, nullptr, false},         {"mode", 2037, "Design", true},     {nullptr, 0, nullptr, false},
    {"fit", 2047, "Fit", false},          {nullptr, 0, nullptr, false},       {"addpage", 2038, "AddPage", false},
    {"delpage", 2039, "DelPage", false},  {nullptr, 0, nullptr, false},       {"copyctrl", 2040, "Copy", false},
    {"pastectrl", 2041, "Paste", false},  {"delctrl", 2042, "Del", false},    {"lockctrl", 2043, "Lock", true},
    {nullptr, 0, nullptr, false},         {"option", 2044, "Option", false},  {"piclib", 2045, "PicLib", false},
    {"zorder", 2046, "ZOrder", false},    {nullptr, 0, nullptr, false},
};

// The toolbox after its separator: "pointer", then the kinds 0-16 in kind order.
const ButtonSpec kToolButtons[] = {
    {"pointer", 2019, "Pointer", true}, {"label", 2020, "Label", true},       {"text", 2021, "Text", true},
    {"button", 2022, "Button", true},   {"check", 2023, "Check", true},       {"hscroll", 2024, "HScroll", true},
    {"vscroll", 2025, "VScroll", true}, {"shape", 2026, "Shape", true},       {"line", 2027, "Line", true},
    {"image", 2028, "Image", true},     {"progress", 2029, "Progress", true}, {"slider", 2030, "Slider", true},
    {"combo", 2031, "Combo", true},     {"toggle", 2032, "Toggle", true},     {"option", 2033, "Option", true},
    {"list", 2034, "List", true},       {"grid", 2035, "Grid", true},         {"chart", 2036, "Chart", true},
};

// The text a design caption carries until LocalizeForm puts the table's text in.
QString DesignCaption(const QString& english, int id) { return english + QLatin1Char('#') + QString::number(id); }

} // namespace

// Kind 0 maps to m_toolOrder[1], the label. Kind 16 maps to [17], the chart. Kind 17 gives 18,
// which is not below the size of 18, so the result is a null icon.
QIcon clsDesignToolbars::KindPicture(qint32 kind) const {
    // m_toolOrder starts with the pointer.
    return kind >= 0 && kind + 1 < m_toolOrder.size() ? m_toolOrder[kind + 1]->icon() : QIcon();
}

// Builds a Qt resource path: "toolbox/Label" gives ":/quorvel/icons/toolbox/Label.svg".
QIcon clsDesignToolbars::Picture(const QString& strName) {
    return QIcon(QStringLiteral(":/quorvel/icons/%1.svg").arg(strName));
}

clsDesignToolbars::clsDesignToolbars(QWidget* client, std::function<void(const QString&)> fnCommand,
                                     std::function<void()> fnToolChosen)
    : QObject(client) {
    m_tbrEdit = new QToolBar(client);
    m_tbrEdit->setObjectName(QStringLiteral("tbrEdit"));
    m_tbrEdit->setIconSize(QSize(22, 22));
    m_tbrEdit->setMovable(false);
    m_tbrEdit->setFloatable(false);
    // A null key adds a separator and no action.
    for (const ButtonSpec& b : kEditButtons) {
        if (!b.key) {
            m_tbrEdit->addSeparator();
            continue;
        }
        const QString key = QLatin1String(b.key);
        auto* a = m_tbrEdit->addAction(Picture(QLatin1String(b.picture)), key);
        a->setObjectName(key);
        a->setCheckable(b.checkable);
        // Until localized, the caption is key, '#' and tip number, for example "fit#2047".
        a->setToolTip(DesignCaption(key, b.tip));
        a->setText(DesignCaption(key, b.tip));
        connect(a, &QAction::triggered, this, [fnCommand, key] {
            if (fnCommand) fnCommand(key);
        });
        m_editButtons.insert(key, a);
    }
    m_lblInfo = new QLabel(m_tbrEdit);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setMinimumWidth(220);
    m_tbrEdit->addWidget(m_lblInfo);

    m_tbrToolBox = new QToolBar(client);
    m_tbrToolBox->setObjectName(QStringLiteral("tbrToolBox"));
    m_tbrToolBox->setIconSize(QSize(20, 20));
    m_tbrToolBox->setMovable(false);
    m_tbrToolBox->setFloatable(false);
    // The toolbox begins with a separator, before the pointer.
    m_tbrToolBox->addSeparator();
    for (const ButtonSpec& b : kToolButtons) {
        const QString key = QLatin1String(b.key);
        auto* a = m_tbrToolBox->addAction(Picture(QStringLiteral("toolbox/") + QLatin1String(b.picture)), key);
        a->setObjectName(QStringLiteral("tool_") + key);
        a->setCheckable(true);
        a->setToolTip(DesignCaption(key, b.tip));
        a->setText(DesignCaption(key, b.tip));
        // For a checkable action, triggered has already toggled the check. Unchecking all and
        // rechecking this one keeps a click on the chosen tool from leaving no tool chosen.
        connect(a, &QAction::triggered, this, [this, a, fnToolChosen] {
            for (QAction* other : std::as_const(m_toolOrder)) other->setChecked(false);
            a->setChecked(true);
            if (fnToolChosen) fnToolChosen();
        });
        m_toolButtons.insert(key, a);
        m_toolOrder.append(a);
        // Only the entries after the pointer get a drag kind. The second entry appended, the
        // label, gets 2-2=0. A button that widgetForAction cannot find gets no filter, so it
        // cannot be dragged.
        if (m_toolOrder.size() > 1)
            if (QWidget* button = m_tbrToolBox->widgetForAction(a)) {
                button->setProperty("qvToolKind", int(m_toolOrder.size() - 2));
                button->installEventFilter(this);
            }
    }
}

// Returns false for press, release and short moves, so the button still handles its ordinary
// click.
bool clsDesignToolbars::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QWidget*>(watched);
    if (!button) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return false;
        m_wDragButton = button;
        m_ptDragStart = me->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease: m_wDragButton = nullptr; return false;
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(event);
        // A drag starts only on the same button that was pressed, with the left button still held,
        // the button enabled, and a Manhattan distance of at least the platform's start-drag
        // distance.
        if (m_wDragButton != button || !(me->buttons() & Qt::LeftButton) || !button->isEnabled() ||
            (me->position().toPoint() - m_ptDragStart).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the drag, so one press starts at most one drag.
        m_wDragButton = nullptr;
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(clsDesignInput::kControlKindMime),
                      QByteArray::number(button->property("qvToolKind").toInt()));
        auto* drag = new QDrag(button);
        drag->setMimeData(mime);
        if (auto* tb = qobject_cast<QToolButton*>(button)) drag->setPixmap(tb->icon().pixmap(tb->iconSize()));
        // The button saw its press but will not see the release, which ends the drag.
        if (auto* tb = qobject_cast<QToolButton*>(button)) tb->setDown(false);
        // exec blocks until the drop or cancel. Returning true consumes the move, and the tool is
        // never triggered, so the chosen tool stays unchanged.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        return true;
    }
    default: return false;
    }
}

// trigger runs the same connection as a real click, including toggling a checkable button.
void clsDesignToolbars::ClickEdit(const QString& strKey) {
    QAction* a = m_editButtons.value(strKey);
    if (a && a->isEnabled()) a->trigger();
}

void clsDesignToolbars::ClickTool(const QString& strKey) {
    QAction* a = m_toolButtons.value(strKey);
    if (a && a->isEnabled()) a->trigger();
}

// fit needs run mode and a panel that is not read-only. Page, option, picture, z-order and lock
// buttons need design mode and a panel that is not read-only. Delete page also needs more than one
// page; copy, paste and delete also need an unlocked page. The lock button's check follows bLocked
// even while disabled. Kind buttons need design mode and an unlocked page; the pointer is never
// disabled.
void clsDesignToolbars::Refresh(bool bDesign, bool bSystem, bool bLocked, qint32 lTabs) {
    const bool D = bDesign, S = bSystem, L = bLocked;
    auto set = [this](const char* key, bool on) {
        if (QAction* a = m_editButtons.value(QLatin1String(key))) a->setEnabled(on);
    };
    set("fit", !D && !S);
    for (const char* k : {"addpage", "option", "piclib", "zorder"}) set(k, D && !S);
    set("delpage", D && !S && lTabs > 1);
    for (const char* k : {"copyctrl", "pastectrl", "delctrl"}) set(k, D && !S && !L);
    set("lockctrl", D && !S);
    m_editButtons.value(QStringLiteral("lockctrl"))->setChecked(L);
    for (int i = 1; i < m_toolOrder.size(); ++i) m_toolOrder[i]->setEnabled(D && !L);
}

// Index 0 is the pointer.
void clsDesignToolbars::ClearSelectTool() {
    for (QAction* a : std::as_const(m_toolOrder)) a->setChecked(false);
    m_toolOrder.first()->setChecked(true);
}

// Index i holds kind i-1. The result is -1 when only the pointer, or no button, is checked.
qint32 clsDesignToolbars::SelectedToolKind() const {
    for (int i = 1; i < m_toolOrder.size(); ++i)
        if (m_toolOrder[i]->isChecked()) return i - 1;
    return -1;
}

void clsDesignToolbars::SetInfo(const QString& strInfo) { m_lblInfo->setText(strInfo); }

QString clsDesignToolbars::Info() const { return m_lblInfo->text(); }

} // namespace qv
