#pragma once
// modModels: making models by kind number or by class name (the panel file reader
// and the toolbox/paste commands), and telling the kind of a model. A kind whose
// model class is not part of the build gives null.
#include "platform/clsObject.h"
#include <QString>
#include <memory>

namespace qv {

class clsCtrlBase;
using CtrlRef = std::shared_ptr<clsCtrlBase>;

// "clsCtrlLabel" ... "clsCtrlChart" for kinds 0-16; empty text otherwise.
QString ModelClassNameOfKind(qint32 kind);
// Kind number of a model class name (exact case), -1 for any other name.
qint32 KindOfModelClassName(const QString& className);

// A new, empty model of the kind; null for a number outside 0-16 or a kind not built.
CtrlRef CreateModelOfKind(qint32 kind);
// A new object for one of the 19 class names of a panel file ("clsPages",
// "clsPage", "clsCtrlLabel" ... "clsCtrlChart"); null for any other name.
ObjectRef CreateModelByClassName(const QString& className);
// Kind number of a model (by its class), -1 for none or a non-model.
qint32 KindOfModel(const clsObject* model);

} // namespace qv
