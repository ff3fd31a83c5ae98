#pragma once
// The canvas's live controls implement the document's view of a live control; canvas
// code reaches it under this name.
#include "model/ILiveControl.h"
