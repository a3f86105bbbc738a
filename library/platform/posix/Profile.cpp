#include "../Platform.h"
#include "../../Secret.h"
#include "../ProfileRules.h"
#include "ProfileFormat.h"
#include "ValueCharacters.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace valdrin::platform {
namespace {

constexpr const char utf8Mark[] = "\xEF\xBB\xBF";
constexpr std::size_t textCapacity = 255;  // the profile functions' buffer for a text: 254 and a NUL

// An open file, closed when the object goes, also when the thread is
// cancelled while it reads. Closing is no cancellation point here: a
// cancellation acted on in a destructor would end the process.
class OpenFile {
  public:
    explicit OpenFile(const std::string& path) {
        do
            descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (descriptor_ == -1 && errno == EINTR);
    }
    ~OpenFile() {
        if (descriptor_ == -1)
            return;
        int state;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
        close(descriptor_);
        pthread_setcancelstate(state, nullptr);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return descriptor_ != -1; }

    // Like read(2), but a signal's interruption is no end.
    ssize_t read(char* into, std::size_t size) const {
        ssize_t n;
        do
            n = ::read(descriptor_, into, size);
        while (n == -1 && errno == EINTR);
        return n;
    }

  private:
    int descriptor_;
};

// A text that is wiped when it goes, whichever way its scope is left.
struct WipedText {
    std::string text;
    ~WipedText() { wipe(text); }
};

// The file's bytes; empty when it cannot be opened (a directory opens, then
// reads as nothing). A read that fails part way leaves them empty too, with
// the reason in `problem`: what came before it is not the file. The file
// holds the password: it is read straight into the result, without stdio's
// buffer, and a buffer outgrown is wiped. A settings file fits the first
// buffer: one read takes it and one more finds its end.
std::string readContents(const std::string& path, std::string& problem) {
    const OpenFile file(path);
    if (!file.isOpen())
        return {};
    WipedText contents;
    WipedText larger;
    std::size_t filled = 0;
    contents.text.resize(512);
    for (;;) {
        if (filled == contents.text.size()) {
            larger.text.assign(contents.text.size() * 2, '\0');
            larger.text.replace(0, filled, contents.text, 0, filled);
            contents.text.swap(larger.text);
            wipe(larger.text);
        }
        const ssize_t n = file.read(contents.text.data() + filled, contents.text.size() - filled);
        if (n == -1 && errno != EISDIR) {
            char text[128];
            problem = std::string("could not be read (") + strerror_r(errno, text, sizeof text) + ")";
            return {};
        }
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    contents.text.resize(filled);
    std::string result;
    result.swap(contents.text);
    if (result.compare(0, 3, utf8Mark) == 0)
        result.erase(0, 3);
    return result;
}

}  // namespace

// The file is read once and its section parsed once; each lookup then only
// goes through the section's entries.
ProfileSection::ProfileSection(const std::string& path, const char* section)
    : contents_(readContents(path, problem_)), entries_(profileEntries(contents_, section)) {}

ProfileSection::~ProfileSection() { wipe(contents_); }

bool ProfileSection::has(const char* key) const {
    return findProfileValue(entries_, key).has_value();
}

int ProfileSection::readInt(const char* key, int fallback) const {
    const auto value = findProfileValue(entries_, key);
    if (!value)
        return fallback;
    const std::string text = profileText(*value, integerCapacity);
    return text.empty() ? fallback : profileInteger(std::string_view(text));
}

std::string ProfileSection::readCharacters(const char* key) const {
    const auto value = findProfileValue(entries_, key);
    if (!value)
        return {};
    WipedText cut{profileText(*value, textCapacity)};
    WipedText whole{profileText(*value, value->size() + 2)};
    return valueCharacters(cut.text, whole.text);
}

std::string ProfileSection::readBytes(const char* key, std::string& bytes) const {
    const auto value = findProfileValue(entries_, key);
    bytes = value ? profileText(*value, textCapacity) : std::string();
    return {};
}

}  // namespace valdrin::platform
