// One Qt application object for a whole test program: the program's tests make windows, fonts or painters,
// which need it, and Qt allows only one per process. QUORVEL_TEST_APPLICATION(QApplication, "name") in one test
// file of the program makes it before the first test and destroys it after the last. The header itself needs
// no Qt; the file that uses the macro includes the application class it names.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvel::testsupport {

template <class TApplication>
class TTestApplication : public ::testing::Environment {
 public:
  // Name becomes the program name Qt sees (argv[0]).
  explicit TTestApplication(std::string Name) : FName(std::move(Name)) {}
  void SetUp() override {
    FArgv[0] = FName.data();
    FApplication = std::make_unique<TApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApplication.reset(); }

 private:
  std::string FName;
  int FArgc = 1;
  char* FArgv[2] = {nullptr, nullptr};
  std::unique_ptr<TApplication> FApplication;
};

}  // namespace quorvel::testsupport

// Gives the test program one Application object, whose program name is Name, for all its tests.
#define QUORVEL_TEST_APPLICATION(Application, Name)                                                         \
  namespace {                                                                                               \
  const auto* const QuorvelTestApplication =                                                                \
      ::testing::AddGlobalTestEnvironment(new ::quorvel::testsupport::TTestApplication<Application>(Name)); \
  }
