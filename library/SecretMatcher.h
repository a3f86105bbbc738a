#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace valdrin {

// A secret the report hides, and how it may come back: as text, or as
// Base64, which a decoder also reads with blanks between its characters
// (as the toolkit's does), without its padding, or in the URL-safe
// alphabet ("-" and "_" for "+" and "/").
struct Secret {
    enum class Kind { text, base64 };

    Secret(std::string_view text, Kind kind = Kind::text) : text(text), kind(kind) {}
    Secret(const char* text) : text(text) {}
    Secret(const std::string& text) : text(text) {}

    std::string_view text;
    Kind kind = Kind::text;
};

using Secrets = std::initializer_list<Secret>;

// How the toolkit read a field: as text, or as qualified names (the fault
// code and subcode), which it splits at blanks and whose prefixes it
// rewrites, so that there a secret is masked word by word: its runs of
// characters other than blanks and colons, as the toolkit keeps them.
enum class FieldReading { text, qualifiedNames };

// Finds the secrets in a field of the report, in every form a peer may echo
// them in (see printableField). A match is followed from the position it
// begins at, character of the secret by character, as the set of text
// positions it may have reached: each character may stand as its own bytes,
// in UTF-8, as one byte (its low byte) or as a character reference, and a
// CDATA section may close or open between characters (for Base64, blanks
// too, which never stand for one of its characters, so only the position
// after them is followed). Only a few bytes can begin a match, and a table
// of them turns every other position away at once, so the cost grows with
// the text and, where a match may begin, with the secret; a match with more
// ways than the set follows reaches the end.
class SecretMatcher {
  public:
    SecretMatcher(Secrets secrets, FieldReading reading) noexcept;

    // The furthest end of a match that begins at `at` in `text`, of any
    // non-empty secret or, read as qualified names, of any word of one;
    // `at` when none begins there.
    std::size_t matchEnd(std::string_view text, std::size_t at) const noexcept;

  private:
    void mayBeginWith(std::string_view secret, Secret::Kind kind) noexcept;

    Secrets secrets_;
    FieldReading reading_;
    bool begins_[256] = {};
};

}  // namespace valdrin
