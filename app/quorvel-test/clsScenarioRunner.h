#pragma once
// clsScenarioRunner: runs one scenario's steps on the real main window, offscreen.
// The window gets a run cycle whose timer ticks do nothing: the run cycle moves
// only when a step asks for ticks, so a scenario gives the same result however
// loaded the machine is (no wall-clock waits anywhere). Input goes to the live
// controls as mouse and key events, the path a user's hand takes, so the
// canvas's handlers and the run cycle see what they would see at the desk.
//
// Ownership: the runner makes the process's main window for one scenario (Prepare)
// and unloads it again (Finish, or the destructor). Main thread only. Message boxes
// are answered OK and their texts kept, so a step never waits for a person.
#include "modScenario.h"
#include <QImage>
#include <QStringList>
#include <memory>

namespace qv {

class clsRunnerCycle;
class clsCtrlBase;
class frmFormDsgn;

struct StepOutcome {
    bool bPass = true;
    QString strMessage;          // why it failed
    QStringList diagnostics;     // extra lines for the report
};

class clsScenarioRunner {
public:
    explicit clsScenarioRunner(bool bUpdate);
    ~clsScenarioRunner();
    clsScenarioRunner(const clsScenarioRunner&) = delete;
    clsScenarioRunner& operator=(const clsScenarioRunner&) = delete;

    // Opens the scenario's panel on its store and runs the start pass; then checks
    // that every page and control a step names exists and that every baseline is
    // there (unless updating). False with faults ("FILE:LINE: path: reason").
    bool Prepare(const Scenario& scenario, QStringList& faults);
    StepOutcome Run(const ScenarioStep& step);
    // Stops the panel and unloads the window.
    void Finish();
    // Ticks driven so far in this scenario.
    qint64 Ticks() const { return m_lTicks; }

private:
    std::shared_ptr<clsCtrlBase> FindControl(const QString& ref, qint32* pagePosition = nullptr) const;
    qint32 FindPage(const QString& ref) const;
    void Tick();
    void Settle();
    bool Holds(const ScenarioCondition& c, QString& shown);
    StepOutcome Screenshot(const ScenarioStep& step);
    StepOutcome Input(const ScenarioStep& step);

    bool m_bUpdate;
    frmFormDsgn* m_pWindow = nullptr;
    clsRunnerCycle* m_pCycle = nullptr; // owned by the window
    qint64 m_lTicks = 0;
    QStringList m_prompts;
};

// The comparison of a picture with its baseline: pixels whose channels all lie
// within tolerance of the baseline's match; masked pixels are not compared.
struct ImageComparison {
    bool bSameSize = false;
    qint64 lCompared = 0;
    qint64 lDiffering = 0;
    QImage diff; // differing pixels red over a faded copy of the picture
    double Share() const { return lCompared ? double(lDiffering) / double(lCompared) : 0.0; }
};
ImageComparison CompareImages(const QImage& actual, const QImage& baseline, qint32 tolerance,
                              const QList<QRect>& masks);

} // namespace qv
