// The reader and writer of the strings declared to soapcpp2 as the extern
// type xsd__string (a std::string): userName. Their bytes are UTF-8 and
// travel as the characters they spell, in the toolkit's UTF-8 string mode,
// set for this element alone. Every other string keeps the context's modes,
// in which the toolkit takes each byte for a Latin-1 character.

#include "soapH.h"

namespace {

class Utf8Mode {
  public:
    explicit Utf8Mode(soap* context) : context_(context), wasOn_(context->mode & SOAP_C_UTFSTRING) {
        context_->mode |= SOAP_C_UTFSTRING;
    }
    ~Utf8Mode() {
        if (!wasOn_)
            context_->mode &= ~SOAP_C_UTFSTRING;
    }
    Utf8Mode(const Utf8Mode&) = delete;
    Utf8Mode& operator=(const Utf8Mode&) = delete;

  private:
    soap* context_;
    soap_mode wasOn_;
};

}  // namespace

int soap_out_xsd__string(soap* soap, const char* tag, int id, const std::string* value, const char* type) {
    const Utf8Mode utf8(soap);
    return soap_out_std__string(soap, tag, id, value, type);
}

std::string* soap_in_xsd__string(soap* soap, const char* tag, std::string* value, const char* type) {
    const Utf8Mode utf8(soap);
    return soap_in_std__string(soap, tag, value, type);
}
