#pragma once
// IShellServices: what a page canvas asks of the main window while the user edits
// a page (refreshing the property grid, the info text of the edit toolbar, the
// grid settings and the toolbox). The main window implements it and hands the
// canvas a non-owning pointer; a canvas without one (tests, a canvas being torn
// down) behaves as if the grid were hidden and no toolbox kind were chosen.
#include <QString>
#include <QtGlobal>

namespace qv {

class IShellServices {
public:
    virtual ~IShellServices() = default;

    // Refills the property grid for the current control (or the page).
    virtual void RefreshProperties() = 0;
    // Shows a text in the info box of the edit toolbar ("" clears it).
    virtual void DispInformaitionToToolBar(const QString& strInfo) = 0;
    // Grid steps in twips; 1 and 1 while the grid is hidden.
    virtual void GetGridInterval(qint32& lGridWidth, qint32& lGridHeight) = 0;
    // Whether the design grid is shown.
    virtual bool GetShowGrid() = 0;
    // Releases every toolbox button and presses "pointer".
    virtual void ClearSelectToolbutton() = 0;
    // The kind 0-16 chosen in the toolbox, -1 for the pointer or none.
    virtual qint32 GetSelectToolType() = 0;
};

} // namespace qv
