// One application object for the whole test program of the shell.
#include <QApplication>

#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QApplication, "quorvel_shell_tests")
