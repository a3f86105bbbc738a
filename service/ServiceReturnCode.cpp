// The reader and writer of returnCode, declared to soapcpp2 as the extern
// type xsd__int (an int, which the schema calls xsd:int). The generated code
// matches an unprefixed member name only against an unprefixed element, so
// an answer whose schema qualifies its elements (<x:returnCode>) would have
// its returnCode skipped and read as 0; and the toolkit's integer reader
// refuses an empty value. This reader takes returnCode by its local name in
// any namespace, and an empty or nil value as 0; everything else is the
// toolkit's integer reading. The toolkit would skip an element inside the
// value, reading "<returnCode><a>7</a></returnCode>" as 0: a value that
// holds an element is no integer.

#include "soapH.h"

#include <cstring>

namespace {

const char* localName(const char* tag) {
    const char* colon = std::strchr(tag, ':');
    return colon ? colon + 1 : tag;
}

// The next element, when its local name is the tag's (or the tag is none or
// starts with "-", as the toolkit's readers allow), made the current one.
int beginElementByLocalName(soap* soap, const char* tag) {
    if (soap_peek_element(soap))
        return soap->error;
    if (tag && *tag != '-' && std::strcmp(localName(soap->tag), localName(tag)) != 0)
        return soap->error = SOAP_TAG_MISMATCH;
    return soap_element_begin_in(soap, nullptr, 1, nullptr);
}

// xsd:int, or int, short or byte under any prefix, as for any int.
bool isIntegerType(soap* soap) {
    return !*soap->type || !soap_match_tag(soap, soap->type, "xsd:int") || !soap_match_tag(soap, soap->type, ":int") ||
           !soap_match_tag(soap, soap->type, ":short") || !soap_match_tag(soap, soap->type, ":byte");
}

// After the element's text: whether an element starts there. The toolkit's
// error stays set for any other failure.
bool elementFollows(soap* soap, bool& failed) {
    failed = false;
    if (soap_peek_element(soap) == SOAP_OK)
        return true;
    if (soap->error != SOAP_NO_TAG)
        failed = true;
    else
        soap->error = SOAP_OK;
    return false;
}

}  // namespace

void soap_default_xsd__int(soap*, int* value) { *value = 0; }

const char* soap_xsd__int2s(soap* soap, int value) { return soap_int2s(soap, value); }

int soap_s2xsd__int(soap* soap, const char* text, int* value) {
    if (text && !*text) {
        *value = 0;
        return SOAP_OK;
    }
    return soap_s2int(soap, text, value);
}

int soap_out_xsd__int(soap* soap, const char* tag, int id, const int* value, const char* type) {
    return soap_outint(soap, tag, id, value, type, SOAP_TYPE_xsd__int);
}

int* soap_in_xsd__int(soap* soap, const char* tag, int* value, const char*) {
    if (beginElementByLocalName(soap, tag))
        return nullptr;
    if (!isIntegerType(soap)) {
        soap->error = SOAP_TYPE;
        soap_revert(soap);
        return nullptr;
    }
    value = static_cast<int*>(soap_id_enter(soap, soap->id, value, SOAP_TYPE_xsd__int, sizeof(int), nullptr,
                                            nullptr, nullptr, nullptr));
    if (!value)
        return nullptr;
    if (*soap->href == '#') {
        value = static_cast<int*>(soap_id_forward(soap, soap->href, value, 0, SOAP_TYPE_xsd__int,
                                                  SOAP_TYPE_xsd__int, sizeof(int), 0, nullptr, nullptr));
        if (soap->body && soap_element_end_in(soap, nullptr))
            return nullptr;
        return value;
    }
    // A nil element reads as an empty one, whatever it holds.
    const bool nil = soap->null;
    const int error = soap_s2xsd__int(soap, nil ? "" : soap_value(soap), value);
    if (!error && soap->body && !nil) {
        bool failed;
        if (elementFollows(soap, failed)) {
            // Reported as any value that is no integer, in this element
            // (which the look ahead made the child).
            soap_strcpy(soap->tag, sizeof soap->tag, tag ? tag : "");
            *soap->type = '\0';
            soap->error = SOAP_TYPE;
            return nullptr;
        }
        if (failed)
            return nullptr;
    }
    if ((soap->body && soap_element_end_in(soap, nullptr)) || error)
        return nullptr;
    return value;
}
