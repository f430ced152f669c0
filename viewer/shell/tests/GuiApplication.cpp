// One application object for the whole test program of the shell.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { App = std::make_unique<QApplication>(Argc, Argv); }
  void TearDown() override { App.reset(); }

 private:
  int Argc = 1;
  char Name[24] = "quorvel_shell_tests";
  char* Argv[2] = {Name, nullptr};
  std::unique_ptr<QApplication> App;
};

const auto* const AppEnvironment = ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

}  // namespace
