// The property notation: bindings, whole numbers (strict and lenient), colours,
// switches, fonts and lists, on any text. Each reader must answer without
// undefined behaviour, and a binding read back must name what was parsed.
#include "FuzzMain.h"
#include "model/modNotation.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using namespace qv;
    QString value;
    qint32 direction = 0, number = 0;
    if (ParseVarsProperty(text, value, direction, number)) {
        if (number < 0) std::abort();
        if (!text.startsWith(value)) std::abort();
    }
    SplitPropertyPart(text);
    SplitVarsList(QStringLiteral("List"), text);
    qint32 n = 0;
    TryReadStrictLong(text, n);
    TryReadLenientLong(text, n);
    TryReadColor(text, n);
    bool b = false;
    TryReadSwitch(text, b);
    TryVariantToLong(QVariant(text), n);
    TryVariantToAbsLong(QVariant(text), n);
    TryVariantToColor(QVariant(text), n);
    FontParts font;
    if (TryParseFontText(text, font)) {
        FontParts again;
        if (!TryParseFontText(FontTextFromParts(font), again)) std::abort();
    }
    return 0;
}
