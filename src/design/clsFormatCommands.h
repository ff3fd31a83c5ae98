#pragma once
// clsFormatCommands: the Format commands of the designer — aligning the chosen
// controls of the page shown to the primary one (left, right, top and bottom
// edges, horizontal centres: one vertical line through the centres, vertical
// centres: one horizontal line), distributing them with equal gaps between
// neighbours (the outermost two stay), and giving them the primary's width,
// height or both. Each command is one step of the design history, made through
// clsDesignChanges; locked controls keep their place and size (a locked primary
// is still the measure).
//
// Arrange is the arithmetic alone, on rectangles in twips, so that it can be
// checked without a window.
//
// Ownership: owned by the main window; keeps references to the window (as its
// design host) and to its clsDesignChanges, both of which outlive it.
// User-interface thread only.
#include <QList>
#include <QRect>
#include <QString>
#include <vector>

namespace qv {

class clsDesignChanges;
class IDesignHost;

class clsFormatCommands {
public:
    enum Action {
        AlignLeft,
        AlignRight,
        AlignTop,
        AlignBottom,
        AlignCentres,  // horizontal centres: the same x of the centre
        AlignMiddles,  // vertical centres: the same y of the centre
        DistributeAcross,
        DistributeDown,
        SameWidth,
        SameHeight,
        SameSize,
        ActionCount
    };

    clsFormatCommands(IDesignHost& window, clsDesignChanges& changes);

    // The rectangles after the action; rects[iPrimary] is the measure. Fewer
    // than two rectangles (three for distributing) come back as they are.
    static std::vector<QRect> Arrange(Action action, const std::vector<QRect>& rects, size_t iPrimary);
    // The least number of chosen controls the action needs.
    static int LeastChosen(Action action);
    // The action's name (the menu's text and the step's name) and its key
    // ("alignleft" ...: toolbar buttons and icon names).
    static QString Text(Action action);
    static QString Key(Action action);

    // Runs the action on the chosen controls of the page shown; False when
    // there were too few or nothing moved.
    bool Run(Action action);
    // True when the page shown has enough chosen controls in design mode.
    bool Available(Action action) const;

private:
    IDesignHost& m_window;
    clsDesignChanges& m_changes;
};

} // namespace qv
