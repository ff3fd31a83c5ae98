#pragma once
// modWindowProps: the named marks clsSubClass and clsMessageHook leave on a widget
// they intercept (dynamic properties), and the ids those objects are known by.
// Internal to the two classes.
#include <QtGlobal>

class QWidget;

namespace qv::detail {
// A new id for an intercepting object (positive, never 0).
qint32 NextInterceptorId();
// Sets procName to the "own handling" marker and addrName to objectId.
void SetWindowMarks(QWidget* w, const char* procName, const char* addrName, qint32 objectId);
void ClearWindowMarks(QWidget* w, const char* procName, const char* addrName);
// True when addrName on the widget holds objectId.
bool WindowMarkedBy(const QWidget* w, const char* addrName, qint32 objectId);
} // namespace qv::detail
