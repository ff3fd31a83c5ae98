#pragma once
// modKeyCodes: the key codes the canvas and the property grid report in their key
// events (platform-wide, so that neither needs the other). Handlers of the
// main window compare them with the classic virtual-key numbers (46 Delete, 37-40
// the arrows, 65-90 letters ...), which do not depend on the keyboard layout's
// shifted characters; Qt key values do, so they are translated here, once.
#include <QtGlobal>
#include <qnamespace.h>

namespace qv {

// Virtual-key number of a Qt key; keypad digits and operators (with
// Qt::KeypadModifier) get their own numbers. 0 for a key without one.
qint16 KeyCodeOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace qv
