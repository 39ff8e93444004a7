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

// A fixture whose tests share one demo service, started once for the suite
// (`Suite` is the fixture itself, so each fixture class has its own); with
// PointClientAtIt the client's build settings name it in every test.
//
//   class MyTest : public SuiteDemoServiceTest<MyTest> {};
//   TEST_F(MyTest, X) { service_->get(DemoRole::Api, "/qz/ping"); }
template <typename Suite, typename Base = KLTest, bool PointClientAtIt = true>
class SuiteDemoServiceTest : public Base {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(started.value());
  }
  static void TearDownTestSuite() { service_.reset(); }
  void SetUp() override {
    Base::SetUp();
    ASSERT_NE(service_, nullptr);
    if (PointClientAtIt) service_->applySettings();
  }

  inline static std::unique_ptr<DemoService> service_;
};
