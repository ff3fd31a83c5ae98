#pragma once
// modModelMessage: the one place the models and pages show a message box: an
// information box with a text by number (validation refusals). Kept apart so the
// model headers need not pull in the localisation module.
#include <QString>
#include <QVariantList>

namespace qv {
// Information box (icon 64, OK) with text lTextNumber; %1%, %2% ... = values.
void ShowModelMessage(qint32 lTextNumber, const QVariantList& values = {});
// The prompt such a box shows.
QString ModelMessageText(qint32 lTextNumber, const QVariantList& values = {});
} // namespace qv
