#pragma once
// modScenario: a quorvel-test scenario as read from its JSON file (docs/
// testing-panels.md describes the format). Loading checks every key of the whole
// file before anything runs and reports each fault as "FILE:LINE: json.path:
// reason"; a scenario with a fault is not run at all. References to pages and
// controls are checked later, against the panel (clsScenarioRunner::Prepare).
//
// Plain values; any thread.
#include <QJsonValue>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include "modScenarioJson.h"

namespace qv {

enum class StepKind { Set, Ticks, WaitUntil, Click, Press, Release, Type, Choose, Page, Assert, Screenshot };

// What an assertion or a wait looks at: a variable, a control's shown property, or
// the page shown.
struct ScenarioCondition {
    enum class Kind { Variable, Property, Page } eKind = Kind::Variable;
    qint32 lVariable = 0;
    QString strControl; // "PAGE/CONTROL"
    QString strProperty;
    QString strPage;
    QJsonValue expected;
};

struct ScenarioStep {
    StepKind eKind = StepKind::Ticks;
    QString strPath;    // "steps[3]"
    int lLine = 0;
    QString strName;    // given, else made from the step
    QList<QPair<qint32, QJsonValue>> setValues; // Set
    qint32 lTicks = 1;  // Ticks; WaitUntil: the timeout in ticks
    ScenarioCondition cond; // WaitUntil, Assert
    QString strControl; // Click, Press, Release, Type, Choose, Screenshot (optional there)
    QString strText;    // Type; Choose by text
    bool bEnter = false;
    qint32 lItem = -1;  // Choose by position from 0
    QString strPage;    // Page
    // Screenshot
    QString strBaseline; // absolute
    qint32 lTolerance = 0;    // per channel, 0-255
    double dMaxShare = 0.0;   // allowed share of differing pixels, 0-1
    QList<QRect> masks;       // pixels of the picture left out
};

struct Scenario {
    QString strFile;
    QString strName;
    QString strPanel;  // absolute
    QString strStore;  // variable store URL; "memory:" by default
    QList<ScenarioStep> steps;
    JsonSource source;
};

// Scenario files larger than this are refused while being read.
constexpr qint64 kMaxScenarioBytes = 4 * 1024 * 1024;

// False with every fault found in the file.
bool LoadScenario(const QString& path, Scenario& out, QStringList& faults);

} // namespace qv
