// One QApplication for the whole test program: the preview is a window, fonts and painters need it.
#include <QApplication>

#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QApplication, "quorvel_report_qt_tests")
