/*
 * Parses a whole document and returns the text of the first element with a given local name,
 * whatever its namespace. One of two implementations is built: a loop that pulls nodes from
 * XmlLite on Windows, or callbacks that expat drives elsewhere, sharing a Search. Both read on to
 * the end after a match, because an error further on must turn the result into nothing.
 */
#include "XmlText.h"

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#include <xmllite.h>
#else
#include <expat.h>
#endif

namespace valdrin::test {

#ifdef _WIN32

namespace {

std::string utf8Of(const wchar_t* text, UINT length) {
    // The first call only measures; a zero length or a failure gives size 0 and so an empty
    // string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

// XmlLite has no import library in the cross toolchain: its one entry
// point is looked up.
IXmlReader* makeReader() {
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    // Loaded once and never freed, so the entry point stays valid for later readers.
    static const HMODULE library = LoadLibraryW(L"xmllite.dll");
    const auto create = library ? reinterpret_cast<Create>(reinterpret_cast<void (*)()>(
                                      GetProcAddress(library, "CreateXmlReader")))
                                : nullptr;
    void* reader = nullptr;
    if (!create || FAILED(create(__uuidof(IXmlReader), &reader, nullptr)))
        return nullptr;
    return static_cast<IXmlReader*>(reader);
}

}  // namespace

std::optional<std::string> xmlElementText(const std::string& document, const std::string& localName) {
    IXmlReader* reader = makeReader();
    IStream* input = SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()), static_cast<UINT>(document.size()));
    std::optional<std::string> text;
    if (reader && input && SUCCEEDED(reader->SetInput(input))) {
        std::optional<std::string> found;
        bool inside = false;
        XmlNodeType node;
        HRESULT step;
        while ((step = reader->Read(&node)) == S_OK) {
            const wchar_t* value = nullptr;
            UINT length = 0;
            if (node == XmlNodeType_Element && !found) {
                reader->GetLocalName(&value, &length);
                if (utf8Of(value, length) == localName) {
                    // An empty string, not nothing: the element exists even if no text follows.
                    found.emplace();
                    // XmlLite reports no end node for "<name/>", so entering it would collect text
                    // that comes after it.
                    inside = !reader->IsEmptyElement();
                }
            } else if (inside && (node == XmlNodeType_Text || node == XmlNodeType_Whitespace ||
                                  node == XmlNodeType_CDATA)) {
                reader->GetValue(&value, &length);
                *found += utf8Of(value, length);
            } else if (inside && node == XmlNodeType_EndElement) {
                inside = false;
            }
        }
        // Read ends with S_FALSE at the end of the input and with a failure code on malformed XML,
        // in which case text stays empty even if the element was found.
        if (step == S_FALSE)  // the whole document read, well-formed
            text = found;
    }
    if (input)
        input->Release();
    if (reader)
        reader->Release();
    return text;
}

#else

namespace {

// The state the expat callbacks share through the parser's user data.
struct Search {
    std::string localName;
    std::optional<std::string> found;
    int depth = 0;  // inside the element found: how deep
};

// Expat joins the namespace URI and the local name with the separator given at creation: "urn:x",
// 0x1F, "name" gives "name". A name in no namespace has no separator and is returned whole.
std::string localNameOf(const XML_Char* name) {
    const std::string full = name;
    const auto separator = full.rfind('\x1f');  // between namespace and local name
    return separator == std::string::npos ? full : full.substr(separator + 1);
}

}  // namespace

std::optional<std::string> xmlElementText(const std::string& document, const std::string& localName) {
    const XML_Parser parser = XML_ParserCreateNS(nullptr, '\x1f');
    Search search{localName, std::nullopt, 0};
    XML_SetUserData(parser, &search);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto& s = *static_cast<Search*>(data);
            // Children are counted so that the matching end tag is recognised: in
            // "<a>x<b>y</b>z</a>" the depth goes 1, 2, 1, 0.
            if (s.depth > 0)
                ++s.depth;
            else if (!s.found && localNameOf(name) == s.localName) {
                s.found.emplace();
                s.depth = 1;
            }
        },
        [](void* data, const XML_Char*) {
            auto& s = *static_cast<Search*>(data);
            if (s.depth > 0)
                --s.depth;
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& s = *static_cast<Search*>(data);
        // Only text directly in the element counts, so the example above gives "xz". Expat may
        // deliver one run of text in several pieces, hence the append.
        if (s.depth == 1)
            s.found->append(text, static_cast<std::size_t>(length));
    });
    // XML_TRUE marks this as the last piece, so a document cut short is an error too.
    const bool wellFormed =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return wellFormed ? search.found : std::nullopt;
}

#endif

}  // namespace valdrin::test
