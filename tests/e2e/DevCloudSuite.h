#pragma once
// A test suite sharing one devcloud: started before the suite's first test (with the suite's
// own arguments when it defines SetUpTestSuite and calls StartCloud), stopped after its last.
// Each test begins with devcloud running, no faults and an empty journal, and leaves no fault
// behind. Suite: the deriving fixture, so that every suite has its own devcloud.
//
// Threads: the test thread.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <DevCloudFixture.h>

#include "DevCloudTestSupport.h"

namespace DevCloudTest {

template <class Suite>
class DevCloudSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartCloud({}); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    // Starts devcloud with extra arguments; the outcome is checked by each test's SetUp.
    static void StartCloud(std::vector<std::string> args) {
        s_cloud = new devcloudtest::DevCloudFixture(std::move(args));
    }

    void SetUp() override {
        ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError();
        ASSERT_TRUE(s_cloud->ClearFaults());
        ASSERT_TRUE(s_cloud->ClearJournal());
    }
    void TearDown() override { s_cloud->ClearFaults(); }

    // The journal's calls of one operation, in order.
    static std::vector<devcloudtest::DevCloudCall> Calls(const std::string& operation) {
        return CallsOf(*s_cloud, operation);
    }

    static inline devcloudtest::DevCloudFixture* s_cloud = nullptr;
};

}  // namespace DevCloudTest
