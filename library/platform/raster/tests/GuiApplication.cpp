// One QGuiApplication for the whole test program: fonts and painters need it.
#include <QGuiApplication>

#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QGuiApplication, "quorvel_raster_tests")
