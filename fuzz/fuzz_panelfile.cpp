// The panel file reader on raw file bytes: byte-order marks and declarations pick
// Shift_JIS, UTF-8 or UTF-16, then the one parse fills a fresh panel. Whatever was
// read writes out again, and reading what was written gives the same panel: the
// second read writes the very text the first one did (a value that changes on
// its way through a save would change a user's panel at every save).
// fuzz-max-len: 1048576
#include "FuzzMain.h"
#include "model/clsPages.h"
#include "persistence/clsPanelFile.h"
#include <cstdio>
#include <cstdlib>

namespace {

bool ReadAndWrite(const QByteArray& bytes, QString& text) {
    qv::clsPanelFile file;
    auto pages = std::make_shared<qv::clsPages>();
    QString error;
    if (!file.ReadFromBytes(bytes, *pages, &error)) return false;
    return file.WriteToText(*pages, text, qv::PanelEncoding::Utf8);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString first;
    if (!ReadAndWrite(bytes, first)) return 0;
    QString second;
    if (!ReadAndWrite(first.toUtf8(), second)) {
        std::fprintf(stderr, "a written panel could not be read again:\n%s\n", qPrintable(first));
        std::abort();
    }
    if (second != first) {
        std::fprintf(stderr, "read -> write -> read -> write changed the text:\n--- first\n%s\n--- second\n%s\n",
                     qPrintable(first), qPrintable(second));
        std::abort();
    }
    return 0;
}
