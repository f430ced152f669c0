// One QGuiApplication for the whole test program: fonts and painters need it.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { App = std::make_unique<QGuiApplication>(Argc, Argv); }
  void TearDown() override { App.reset(); }

 private:
  int Argc = 1;
  char Name[24] = "quorvel_raster_tests";
  char* Argv[2] = {Name, nullptr};
  std::unique_ptr<QGuiApplication> App;
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

}  // namespace
