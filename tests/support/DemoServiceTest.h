#pragma once
// A test fixture with the demo service running for each test. It extends
// another fixture (KLTest unless given); with PointClientAtIt the client's
// build settings (KLApiHost...) name the service's roles.
//
//   class MyTest : public DemoServiceTest<> {};
//   TEST_F(MyTest, X) { auto url = service->url(DemoRole::Api, "/test/echo"); }

#include <memory>

#include <gtest/gtest.h>

#include "DemoService.h"
#include "TestEnvironment.h"

template <typename Base = KLTest, bool PointClientAtIt = false>
class DemoServiceTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started);
    if (PointClientAtIt) service->applySettings();
  }
  void TearDown() override {
    service.reset();
    Base::TearDown();
  }

  std::unique_ptr<DemoService> service;
};
