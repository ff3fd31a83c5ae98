#pragma once
// clsDesignToolbars: the main window's two toolbars. The edit toolbar holds, left to
// right, the mode switch, Fit, Add and Delete Page, Copy, Paste, Delete and Lock,
// Options, the picture library and the z-order, and at its end the info text (size
// and place of the current control). The toolbox holds the pointer and one button
// per control kind in kind order; one of them is always the chosen tool.
//
// It builds both on the window's client area, keeps their buttons by key, and
// enables them from the window's state (Refresh); what a click on an edit button
// does is the window's (the command callback gets the button's key), choosing a
// tool calls the tool callback after the choice is made. A control kind's button
// can also be dragged onto a page canvas: the drag carries the kind
// (clsDesignInput::kControlKindMime) and the canvas makes the control where it
// is dropped; the chosen tool stays as it was.
//
// Ownership: the toolbars are children of the client widget given (Qt parent
// chain), so they live as long as the window; this object owns nothing else.
// User-interface thread only.
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QToolBar;
class QWidget;

namespace qv {

class clsDesignToolbars : public QObject {
    Q_OBJECT
public:
    clsDesignToolbars(QWidget* client, std::function<void(const QString&)> fnCommand,
                      std::function<void()> fnToolChosen);

    QToolBar* EditBar() const { return m_tbrEdit; }
    QToolBar* ToolBox() const { return m_tbrToolBox; }
    // A button by key (edit: "mode", "fit", ...; toolbox: "pointer", "label" ...
    // "chart"); null for an unknown key.
    QAction* EditButton(const QString& strKey) const { return m_editButtons.value(strKey); }
    QAction* ToolBoxButton(const QString& strKey) const { return m_toolButtons.value(strKey); }
    // A click on a button, as the user makes it: nothing while it is disabled or
    // for an unknown key.
    void ClickEdit(const QString& strKey);
    void ClickTool(const QString& strKey);

    // Enables the buttons: bDesign design mode, bSystem a read-only panel, bLocked
    // the page shown is locked, lTabs the number of pages.
    void Refresh(bool bDesign, bool bSystem, bool bLocked, qint32 lTabs);
    // The pointer becomes the chosen tool.
    void ClearSelectTool();
    // The kind of the chosen tool (0-16); -1 for the pointer.
    qint32 SelectedToolKind() const;

    void SetInfo(const QString& strInfo);
    QString Info() const;

    // The picture of a kind's button (0-16); a null icon for another.
    QIcon KindPicture(qint32 kind) const;
    // A picture of the icon set by name ("Lock", "toolbox/Label" ...).
    static QIcon Picture(const QString& strName);

protected:
    // Presses and moves on the kinds' buttons, to start their drags.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint m_ptDragStart;
    QWidget* m_wDragButton = nullptr; // the kind's button pressed, until released
    QToolBar* m_tbrEdit = nullptr;
    QToolBar* m_tbrToolBox = nullptr;
    QLabel* m_lblInfo = nullptr;
    QHash<QString, QAction*> m_editButtons;
    QHash<QString, QAction*> m_toolButtons;
    QList<QAction*> m_toolOrder; // "pointer", then the kinds 0-16
};

} // namespace qv
