#include "shell/modWindowSettings.h"
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include "shell/clsProfile.h"

namespace qv {

namespace {

const QString& Section() {
    static const QString s = QStringLiteral("FormSize");
    return s;
}

// Empty text: true with nothing; a number: true with it; anything else: false.
bool ReadNumber(clsProfile& profile, const QString& key, const QString& def, std::optional<qint32>& out) {
    const QString s = profile.GetString(Section(), key, def);
    if (s.isEmpty()) return true;
    double d = 0;
    if (!TryParseNumber(s.trimmed(), d)) return false;
    try {
        out = CLng(d);
        return true;
    } catch (const clsError&) {
        return false;
    }
}

} // namespace

bool ReadWindowSizes(WindowSizes& sizes) {
    clsProfile profile;
    profile.SetFileName(SettingsFilePath());
    return ReadNumber(profile, QStringLiteral("RunWidth"), QStringLiteral("12000"), sizes.lRunWidth) &&
           ReadNumber(profile, QStringLiteral("RunHeight"), QStringLiteral("7400"), sizes.lRunHeight) &&
           ReadNumber(profile, QStringLiteral("Width"), QString(), sizes.lEditWidth) &&
           ReadNumber(profile, QStringLiteral("Height"), QString(), sizes.lEditHeight);
}

bool WriteWindowSizes(qint32 lRunWidth, qint32 lRunHeight, qint32 lEditWidth, qint32 lEditHeight) {
    try {
        clsProfile profile;
        profile.SetFileName(SettingsFilePath());
        // One replacement of the file with all of it: a full disk or a kill in
        // between must leave the old settings, never an emptied or half file.
        if (!profile.BeginUpdate()) return false;
        bool ok = true;
        for (const QString& name : profile.GetSectNames())
            ok = ok && profile.DeleteSection(name);
        ok = ok && profile.WriteString(Section(), QStringLiteral("RunWidth"), QString::number(lRunWidth)) &&
             profile.WriteString(Section(), QStringLiteral("RunHeight"), QString::number(lRunHeight)) &&
             profile.WriteString(Section(), QStringLiteral("Width"), QString::number(lEditWidth)) &&
             profile.WriteString(Section(), QStringLiteral("Height"), QString::number(lEditHeight));
        if (!ok) {
            profile.CancelUpdate();
            return false;
        }
        return profile.EndUpdate();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
