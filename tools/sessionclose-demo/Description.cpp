#include "Description.h"

#include "Answering.h"
#include "RequestLog.h"

#include "stdsoap2.h"

#include <cstddef>
#include <cstring>

namespace demo {

// The WSDL's bytes (EmbedBytes.cmake).
extern const unsigned char description[];
extern const std::size_t descriptionSize;

namespace {

bool asksForDescription(const char* path) {
    const char* query = std::strchr(path, '?');
    return query && soap_tag_cmp(query + 1, "wsdl") == 0;
}

int answerGet(struct soap* context) {
    if (!asksForDescription(context->path))
        return SOAP_GET_METHOD;
    if (!static_cast<const Answering*>(context->user)->quiet)
        logDescription(peerOf(context->socket));
    context->http_content = "text/xml; charset=utf-8";
    if (soap_response(context, SOAP_FILE) ||
        soap_send_raw(context, reinterpret_cast<const char*>(description), descriptionSize) ||
        soap_end_send(context))
        return soap_closesock(context);
    return SOAP_OK;
}

}  // namespace

void attachDescription(struct soap& context) { context.fget = answerGet; }

// The description is the only answer this service makes as a file.
bool servedDescription(const struct soap& context) { return context.status == SOAP_FILE; }

}  // namespace demo
