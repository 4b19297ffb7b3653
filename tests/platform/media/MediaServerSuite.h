#pragma once
// A suite that runs devcloud's media server once for all its tests and points the media SDK
// at it before each test.
//
// Threads: the test thread only.
#include <gtest/gtest.h>

#include "MediaServerProcess.h"
#include "ZROpenSDK_Api.h"

namespace mediatest {

class MediaServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new MediaServerProcess(); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server->Started()) << s_server->Error();
        ZROpenSDK_Api::GetInstance()->initOpenApi(s_server->Host().c_str(), s_server->HttpPort(), "");
    }

    static inline MediaServerProcess* s_server = nullptr;
};

}  // namespace mediatest
