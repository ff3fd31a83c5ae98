#pragma once
// Set-up shared by the tests that start the main window: a private home whose
// folders the program takes for its settings and data, and message boxes answered
// without a screen. Test threads only; the environment is the process's.
#include <QTemporaryDir>
#include <memory>

namespace qvtest {

// A fresh temporary folder; its "config" and "data" subfolders are the program's
// settings and data folders (XDG_CONFIG_HOME, XDG_DATA_HOME) from now on. Check
// isValid() on it: a folder that could not be made is no home.
std::unique_ptr<QTemporaryDir> NewTestHome();
// The same for a folder the test made itself.
void UseTestHome(const QTemporaryDir& dir);
// Every message box is answered with what answer holds when the box is asked (the
// variable must outlive the answers); the service keeps its history as always.
void AnswerMessagesFrom(const int& answer);
// Every message box is answered OK.
void AnswerMessagesOk();

} // namespace qvtest
