#pragma once

#include "platform/WebEngineSetup.h"

#include <QApplication>
#include <QTest>

#include <utility>

// Runs a test object of class Test, made with args, in an application made
// after Chromium's flags are set (as root the sandbox cannot start).
template<typename Test, typename... Args>
int runTest(int argc, char *argv[], const char *sourceFile, Args &&...args)
{
    WebEngineSetup::prepareFlags();
    QApplication app(argc, argv);
    QTest::setMainSourcePath(sourceFile);
    Test test(std::forward<Args>(args)...);
    return QTest::qExec(&test, argc, argv);
}

#define LZ_TEST_MAIN(Test)                                                                                        \
    int main(int argc, char *argv[])                                                                              \
    {                                                                                                             \
        return runTest<Test>(argc, argv, __FILE__);                                                               \
    }
