#pragma once
// modPanelVerbs: the quorvel-panel commands that work on panels by meaning —
// show (canonical text, git's textconv), diff (pages, controls and properties that
// changed) and merge (three-way, a git merge driver). Each takes the arguments after
// its command word and returns the process exit code: 0 same/merged, 1 different/
// conflicts, 2 trouble (a message on standard error). Main thread only.
#include <QStringList>

namespace qv {

int RunShowVerb(const QStringList& args);
int RunDiffVerb(const QStringList& args);
int RunMergeVerb(const QStringList& args);

} // namespace qv
