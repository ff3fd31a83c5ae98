// The panel file reader on raw file bytes: byte-order marks and declarations pick
// Shift_JIS, UTF-8 or UTF-16, then the one parse fills a fresh panel. Whatever was
// read must also write out again.
#include "FuzzMain.h"
#include "model/clsPages.h"
#include "persistence/clsPanelFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qv::clsPanelFile file;
    auto pages = std::make_shared<qv::clsPages>();
    QString error;
    if (file.ReadFromBytes(bytes, *pages, &error)) {
        QString text;
        file.WriteToText(*pages, text, qv::PanelEncoding::Utf8);
    }
    return 0;
}
