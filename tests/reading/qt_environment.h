#pragma once
// A QApplication for the whole of a GoogleTest program that draws widgets
// (offscreen), made before the first test and deleted after the last; the
// program that includes this header has it.
#include <gtest/gtest.h>

#include <QApplication>

namespace corvel {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "corvel_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace corvel
