#pragma once

// Several Qt Test classes in one binary: the window's tests are built as a
// few such binaries (cmake/QtTestBinary.cmake), so that Qt's headers are
// parsed a few times instead of once per test. Each class registers itself
// with SG_QTEST_MAIN or SG_QTEST_GUILESS_MAIN in place of Qt's QTEST_MAIN and
// QTEST_GUILESS_MAIN; the binary's first argument names the one class to run
// in this process, the arguments after it are Qt Test's own.
#include <QTest>

namespace sg::test {

// Runs one test class as Qt Test's own main would, on Qt Test's argc and argv.
using QtTestRun = int (*)(int argc, char** argv);

// A static object of each test file: adds its class to the binary's list.
struct QtTestClass {
    QtTestClass(const char* name, QtTestRun run);
};

} // namespace sg::test

// What QTEST_MAIN_WRAPPER does in main, for a class of a shared binary: the
// class's initMain, the application made by the setup in the arguments after
// the class, the source path for QFINDTESTDATA, then Qt Test on the class.
#define SG_QTEST_CLASS(TestObject, ...)                                                                                \
    static int sgQtTestRun##TestObject(int argc, char** argv)                                                          \
    {                                                                                                                  \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    const ::sg::test::QtTestClass sgQtTestClass##TestObject{#TestObject, sgQtTestRun##TestObject};

// A QApplication (QGuiApplication, QCoreApplication without Qt Widgets or
// Qt Gui), as QTEST_MAIN makes it.
#define SG_QTEST_MAIN(TestObject) SG_QTEST_CLASS(TestObject, QTEST_MAIN_SETUP())
// A QCoreApplication, as QTEST_GUILESS_MAIN makes it.
#define SG_QTEST_GUILESS_MAIN(TestObject) SG_QTEST_CLASS(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
