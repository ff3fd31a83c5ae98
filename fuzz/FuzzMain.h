#pragma once
// What every fuzz target shares: a headless application (pictures and fonts need
// one) made once before the first input, and quiet logging so that the fuzzer's
// own output stays readable.
#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdlib>

inline void QuorvelFuzzInit(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
}
