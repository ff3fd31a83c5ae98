/*
 * Points the process's XDG settings and data folders at subfolders of a temporary directory, and
 * installs answerers on the message service singleton so message boxes return without user input.
 */
#include "support/TestHome.h"
#include "platform/clsMessageService.h"
#include <QFile>

namespace qvtest {

void UseTestHome(const QTemporaryDir& dir) {
    // encodeName gives the path in the file-system encoding that environment variables expect.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
}

std::unique_ptr<QTemporaryDir> NewTestHome() {
    auto dir = std::make_unique<QTemporaryDir>();
    if (dir->isValid()) UseTestHome(*dir);
    return dir;
}

void AnswerMessagesFrom(const int& answer) {
    qv::clsMessageService::Instance().SetMessageAnswerer([&answer](const qv::MessageRequest&) { return answer; });
}

void AnswerMessagesOk() {
    qv::clsMessageService::Instance().SetMessageAnswerer(
        [](const qv::MessageRequest&) { return int(qv::MsgBox::OK); });
}

} // namespace qvtest
