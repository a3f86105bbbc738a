// The request on the wire: the HTTP head the runtime writes with the proxy's
// settings and the SOAP envelope, byte for byte.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valdrin::test {
namespace {

TEST(RequestBytes, HeadLinesComeInOrderAndCountTheBody) {
    ScriptedExchange exchange;
    ASSERT_EQ(exchange.call(answer(returnCodeAnswer(0))), SOAP_OK);
    const HttpRequest sent = exchange.sent();
    ASSERT_TRUE(sent.complete);
    // The count pass and the send pass wrote the same bytes: the announced
    // length is the length of what came.
    const std::vector<std::string> expected = {
        "POST /axis/services/sessionclose HTTP/1.1",
        "Host: 127.0.0.1:" + std::to_string(exchange.peer.port()),
        "User-Agent: " + toolkitUserAgent(),
        "Content-Type: text/xml; charset=utf-8",
        "Content-Length: " + std::to_string(sent.body.size()),
        "Connection: close",
        "SOAPAction: \"" + std::string(serviceNamespace) + "/NewOperation\"",
    };
    EXPECT_EQ(sent.headLines, expected);
}

TEST(RequestBytes, BodyCarriesTheCredentialsEscaped) {
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        std::string children;  // of ns1:sessionclose, as written
    };
    const Case cases[] = {
        {"plain", "alice", "wonderland",
         "<userName>alice</userName><encodedPassword>d29uZGVybGFuZA==</encodedPassword>"},
        {"markup characters", "a&b<c>d", "a&b<c>d",
         "<userName>a&amp;b&lt;c&gt;d</userName><encodedPassword>YSZiPGM+ZA==</encodedPassword>"},
        // 2.8 escapes CR but writes LF as it stands in element content.
        {"line ends", "cr\rlf\nend", "x", "<userName>cr&#xD;lf\nend</userName><encodedPassword>eA==</encodedPassword>"},
        {"tab and quotes unchanged", "t\tq\"a'", "x",
         "<userName>t\tq\"a'</userName><encodedPassword>eA==</encodedPassword>"},
        // The user is UTF-8 and goes as the characters it spells; the
        // password's bytes are encoded as they are.
        {"characters of the user as UTF-8", "Ren\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Ren\xE9",
         "<userName>Ren\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</userName><encodedPassword>UmVu6Q==</encodedPassword>"},
        // 2.8 writes an empty string as an empty-element tag.
        {"empty strings", "", "", "<userName/><encodedPassword/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange(5, c.user, c.password);
        EXPECT_EQ(exchange.call(answer(returnCodeAnswer(0))), SOAP_OK);
        const HttpRequest sent = exchange.sent();
        EXPECT_EQ(sent.body, requestBody("<ns1:sessionclose>" + c.children + "</ns1:sessionclose>"));
        if (sent.headLines.size() < 5) {
            ADD_FAILURE() << "the head has " << sent.headLines.size() << " lines";
            continue;
        }
        EXPECT_EQ(sent.headLines[4], "Content-Length: " + std::to_string(sent.body.size()));
    }
}

}  // namespace
}  // namespace valdrin::test
