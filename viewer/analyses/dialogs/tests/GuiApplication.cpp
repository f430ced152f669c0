// One application object for the whole test program of the analysis dialogs.
#include <QApplication>

#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QApplication, "quorvel_analyses_dialogs_tests")
