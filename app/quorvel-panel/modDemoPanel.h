#pragma once
// modDemoPanel: builds the demo panel (examples/demo.xml) through the model API: three
// pages that use all seventeen control kinds, bound to the variables that
// `quorvel-vars simulate` moves (1-10) and to the operator outputs 11-20.
#include "model/clsPages.h"

namespace qv {

// A new demo panel; the caller owns it.
PagesRef BuildDemoPanel();

} // namespace qv
