// One application object for the whole test program of the display.
#include <QApplication>

#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QApplication, "quorvel_display_tests")
