// The picture bytes a variable can hold, on their way to an image control: the
// store's "bytes" value decoded as a store hands it out, then made a picture (only
// complete BMP files are).
#include "FuzzMain.h"
#include "model/clsCtrlImage.h"
#include "runtime/modVarCodec.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QVariant value = qv::DecodeVarValue(QStringLiteral("bytes"), QVariant(bytes), 1);
        qv::clsCtrlImage::BmpToPicture(value);
    } catch (const std::exception&) {
        // Refused content is an error of the element, not of the program.
    }
    return 0;
}
