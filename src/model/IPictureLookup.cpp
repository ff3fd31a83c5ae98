#include "model/IPictureLookup.h"

namespace qv {
namespace {
// Constant-initialised, so a lookup installed during static start-up is never undone.
IPictureLookup* g_pPictureLookup = nullptr;
} // namespace

IPictureLookup* PictureLookup() { return g_pPictureLookup; }

IPictureLookup* SetPictureLookup(IPictureLookup* lookup) {
    IPictureLookup* old = g_pPictureLookup;
    g_pPictureLookup = lookup;
    return old;
}

} // namespace qv
