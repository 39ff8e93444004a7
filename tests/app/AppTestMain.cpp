// The main of the test programs that run screens of several layers: every
// layer's services are registered as the client's main registers them, then
// the tests run.

#include <gtest/gtest.h>

#include "AppWiring.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  AppWiring::registerLayers();
  return RUN_ALL_TESTS();
}
