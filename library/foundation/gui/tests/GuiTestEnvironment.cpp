// One application object for the whole test program of the window helpers.
#include <QApplication>

#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QApplication, "quorvel_foundation_gui")
