#include "Answering.h"

#include "RequestLog.h"

#include "soapscloseSOAPService.h"

#include <cstring>
#include <string>

namespace demo {

const char servicePath[] = "/axis/services/sessionclose";

namespace {

const Answering& answeringOf(const struct soap* context) {
    return *static_cast<const Answering*>(context->user);
}

bool isServicePath(const char* path) {
    const std::size_t length = std::strcspn(path, "?");
    return length == sizeof servicePath - 1 && std::strncmp(path, servicePath, length) == 0;
}

// Runs once the HTTP head of a request is read: any other path is answered
// 404 before its body is parsed as SOAP.
int parseHttpHead(struct soap* context) {
    const Answering& answering = answeringOf(context);
    const int error = answering.parseHttpHead(context);
    if (error || isServicePath(context->path))
        return error;
    // A small body is read first: closing a socket with unread input resets
    // the connection, and the client could lose the answer.
    constexpr unsigned long long largestDrained = 1 << 20;
    if (context->length <= largestDrained)
        soap_http_skip_body(context);
    logNotFound(peerOf(context->socket), context->path);
    return 404;
}

}  // namespace

void attachAnswering(struct soap& context, Answering& answering) {
    answering.parseHttpHead = context.fparse;
    context.fparse = parseHttpHead;
    context.user = &answering;
}

}  // namespace demo

int scloseSOAPService::sessionclose(_ns1__sessionclose* request, _ns1__sessioncloseResponse* response) {
    const demo::Answering& answering = demo::answeringOf(this);
    if (!request || !response)
        return soap_senderfault("no sessionclose request", nullptr);

    int length = 0;
    const char* decoded = soap_base642s(this, request->encodedPassword.c_str(), nullptr, 0, &length);
    std::string password;
    if (decoded)
        password.assign(decoded, static_cast<std::size_t>(length));
    else
        error = SOAP_OK;  // not Base64: judged as a wrong password, not a fault

    const demo::Verdict verdict = answering.users->judge(request->userName, decoded ? &password : nullptr);
    if (!answering.quiet)
        demo::logAnswer(demo::peerOf(socket), request->userName, verdict);
    if (verdict.kind == demo::Verdict::Fault) {
        const std::string reason = "session of " + request->userName + " cannot be closed";
        return soap_receiverfault(reason.c_str(), "refused by --fail-user");
    }
    response->returnCode = verdict.returnCode;
    return SOAP_OK;
}
