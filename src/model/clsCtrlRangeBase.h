#pragma once
// clsCtrlRangeBase: what the models of the range controls (scroll bars, progress
// bar, slider) share beyond clsCtrlBase: Min, Max and Value held as whole-number
// texts that may carry a binding, given to the live control as numbers, and the
// validation helpers that compare a new text with the stored range. Owns nothing;
// the live control belongs to the canvas.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlRangeBase : public clsCtrlBase {
protected:
    // Run time: the value as a 16-bit integer (positions) or as a Long; a value that
    // is no such number, or that the live control refuses, is skipped.
    void VarsInteger(const char* liveName, const QVariant& v) const;
    void VarsLong(const char* liveName, const QVariant& v) const;
    // A stored Min/Max/Value text read strictly; the generic message when it cannot
    // be read (an empty or bound-only value part).
    bool ReadStoredOrRefuse(const QString& stored, qint32& out) const;
};

// Registers a property whose getter and setter are members of a base class of T
// (the registry wants member pointers of T itself).
template <class T, class B, class R, class A>
void AddBaseProperty(clsTypeBuilder<T>& b, const char* name, R (B::*get)() const, void (B::*set)(A)) {
    b.Property(name, static_cast<R (T::*)() const>(get), static_cast<void (T::*)(A)>(set));
}

} // namespace qv
