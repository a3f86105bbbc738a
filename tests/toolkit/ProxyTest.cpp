// The generated proxy as an object: what a new one holds, its endpoint, its
// initialiser, its fault accessors before any call, and its deletion.

#include "BareProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(Proxy, NewProxyHasNoEndpointAndTheBindingsTable) {
    scloseSOAPProxy proxy;
    EXPECT_EQ(proxy.soap_endpoint, nullptr);
    ASSERT_NE(proxy.namespaces, nullptr);
    struct Row {
        const char* id;
        const char* ns;
        const char* in;
    };
    const Row rows[] = {
        {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope"},
        {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding"},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance"},
        {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema"},
        {"ns1", serviceNamespace, nullptr},
    };
    const Namespace* table = proxy.namespaces;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        if (!table->id) {
            ADD_FAILURE() << "the table ends before " << row.id;
            break;  // nothing after its end may be read
        }
        EXPECT_STREQ(table->id, row.id);
        EXPECT_STREQ(table->ns, row.ns);
        if (row.in) {
            EXPECT_STREQ(table->in, row.in);
        } else {
            EXPECT_EQ(table->in, nullptr);
        }
        ++table;
    }
    EXPECT_EQ(table->id, nullptr);
}

// Listens on the default endpoint's port, waiting while another suite holds it.
std::unique_ptr<ScriptedPeer> peerOnDefaultPort() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        try {
            return std::make_unique<ScriptedPeer>(3738);
        } catch (const std::runtime_error&) {
            if (std::chrono::steady_clock::now() > deadline)
                throw;
            std::this_thread::sleep_for(50ms);
        }
    }
}

TEST(Proxy, NullEndpointMeansTheDefaultOneAndKeepsIt) {
    const auto peer = peerOnDefaultPort();
    peer->enqueue(answer(returnCodeAnswer(3)));
    scloseSOAPProxy proxy;
    _ns1__sessionclose request;
    _ns1__sessioncloseResponse response;
    ASSERT_EQ(proxy.sessionclose(&request, &response), SOAP_OK);
    EXPECT_EQ(response.returnCode, 3);
    ASSERT_NE(proxy.soap_endpoint, nullptr);
    EXPECT_STREQ(proxy.soap_endpoint, "http://127.0.0.1:3738/axis/services/sessionclose");
    const HttpRequest sent = parseRequest(peer->lastRequest());
    ASSERT_GE(sent.headLines.size(), 2u);
    EXPECT_EQ(sent.headLines[0], "POST /axis/services/sessionclose HTTP/1.1");
    EXPECT_EQ(sent.headLines[1], "Host: 127.0.0.1:3738");
}

TEST(Proxy, SetEndpointIsUsedAndLeftAsItIs) {
    BareProxy exchange;
    ASSERT_EQ(exchange.call(answer(returnCodeAnswer(2))), SOAP_OK);
    EXPECT_EQ(exchange.peer.connections(), 1u);
    EXPECT_EQ(exchange.proxy.soap_endpoint, exchange.endpoint.c_str());
}

TEST(Proxy, InitialiserClearsTheEndpointAndKeepsTheTable) {
    BareProxy exchange;
    ASSERT_EQ(exchange.call(answer(returnCodeAnswer(2))), SOAP_OK);
    const Namespace* table = exchange.proxy.namespaces;
    exchange.proxy.scloseSOAPProxy_init(0, 0);
    EXPECT_EQ(exchange.proxy.soap_endpoint, nullptr);
    EXPECT_EQ(exchange.proxy.namespaces, table);
    EXPECT_EQ(exchange.proxy.imode, 0u);
    EXPECT_EQ(exchange.proxy.omode, 0u);
    // And the proxy still works once pointed at the peer again.
    exchange.proxy.soap_endpoint = exchange.endpoint.c_str();
    ASSERT_EQ(exchange.call(answer(returnCodeAnswer(5))), SOAP_OK);
    EXPECT_EQ(exchange.response.returnCode, 5);
}

TEST(Proxy, FaultAccessorsOnANewProxy) {
    scloseSOAPProxy proxy;
    EXPECT_EQ(proxy.soap_fault(), nullptr);
    EXPECT_EQ(proxy.soap_fault_string(), nullptr);
    // The string accessor made an empty record; the plain one shows it.
    const SOAP_ENV__Fault* record = proxy.soap_fault();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->faultcode, nullptr);
    EXPECT_EQ(record->faultstring, nullptr);
    EXPECT_EQ(record->detail, nullptr);
    EXPECT_EQ(proxy.soap_fault_detail(), nullptr);
    char buffer[64] = "untouched";
    EXPECT_STREQ(proxy.soap_sprint_fault(buffer, sizeof buffer), "");  // no error, no report
}

TEST(Proxy, ProxyOnTheFreeStoreIsDeletedAsItself) {
    // 2.8's context has no virtual destructor, so deleting a proxy through a
    // pointer to the context would skip the proxy's teardown.
    EXPECT_FALSE(std::has_virtual_destructor_v<soap>);
    EXPECT_TRUE(std::has_virtual_destructor_v<scloseSOAPProxy>);
    ScriptedPeer peer;
    peer.enqueue(answer(httpResponse("500 Internal Server Error", envelope(soap11Fault("SOAP-ENV:Server", "x", "<d/>")))));
    const std::string endpoint = peer.endpoint();
    auto* proxy = new scloseSOAPProxy;
    proxy->soap_endpoint = endpoint.c_str();
    _ns1__sessionclose request;
    _ns1__sessioncloseResponse response;
    EXPECT_EQ(proxy->sessionclose(&request, &response), SOAP_SVR_FAULT);
    delete proxy;  // frees what the exchange read: the leak check watches
}

// The objects and arrays the context makes, as the generated readers and
// soap_new_* make them, go whole with its destroy(): every element and its
// string (the leak check and the sanitizers watch).
TEST(Proxy, ObjectsAndArraysTheContextMakesGoWithIt) {
    scloseSOAPProxy proxy;
    const std::string onTheHeap(100, 'x');
    _ns1__sessionclose* request = soap_new__ns1__sessionclose(&proxy);
    _ns1__sessionclose* requests = soap_new__ns1__sessionclose(&proxy, 3);
    std::string* strings = soap_new_std__string(&proxy, 5);
    ASSERT_NE(request, nullptr);
    ASSERT_NE(requests, nullptr);
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(soap_new_std__string(&proxy, 0), nullptr);
    EXPECT_EQ(request->soap, &proxy);
    request->encodedPassword = onTheHeap;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].soap, &proxy);
        EXPECT_TRUE(requests[i].userName.empty());
        requests[i].userName = requests[i].encodedPassword = onTheHeap;
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(strings[i].empty());
        strings[i] = onTheHeap;
    }
    proxy.destroy();
}

}  // namespace
}  // namespace valdrin::test
