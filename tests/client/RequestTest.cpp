/*
 * Calls the generated proxy directly, with one scripted peer answering 7, and prints the request
 * that peer received.
 */
#include "Messages.h"
#include "ScriptedPeer.h"

#include "soapscloseSOAPProxy.h"

#include <gtest/gtest.h>

namespace {

using namespace valdrin::test;

TEST(Request, SmokeReadsReturnCode) {
    ScriptedPeer peer;
    peer.enqueue(answer(returnCodeAnswer(7)));
    // The proxy is handed a bare pointer into this string, so it must stay alive through the call.
    const std::string endpoint = peer.endpoint();
    scloseSOAPProxy proxy;
    proxy.soap_endpoint = endpoint.c_str();
    _ns1__sessionclose request;
    request.userName = "alice";
    request.encodedPassword = "d22sIULheZCzLV==";
    _ns1__sessioncloseResponse response;
    ASSERT_EQ(proxy.sessionclose(&request, &response), SOAP_OK);
    EXPECT_EQ(response.returnCode, 7);
    std::printf("%s\n", peer.lastRequest().c_str());
}

}  // namespace
