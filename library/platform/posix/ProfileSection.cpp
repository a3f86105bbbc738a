#include "../ProfileSection.h"
#include "../../Wipe.h"
#include "../ProfileRules.h"
#include "ProfileFormat.h"
#include "ValueCharacters.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace valdrin::platform {
namespace {

constexpr const char utf8Mark[] = "\xEF\xBB\xBF";

// An open file, closed when the object goes, also when the thread is
// cancelled while it reads. Closing is no cancellation point here: a
// cancellation acted on in a destructor would end the process.
class OpenFile {
  public:
    explicit OpenFile(const std::string& path) {
        do
            descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        while (descriptor_ == -1 && errno == EINTR);
        error_ = descriptor_ == -1 ? errno : 0;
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
    int error() const { return error_; }  // why it is not open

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
    int error_;
};

std::string systemText(int error) {
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);  // GNU: may hand out a text of its own
    return text && *text ? text : "error " + std::to_string(error);
}

std::string unreadable(int error) { return "cannot be read: " + systemText(error); }

std::string tooLarge() { return "is larger than " + std::to_string(profileSizeLimit) + " bytes"; }

// Why a file of `status` is not one to read, or empty when it is.
std::string kindProblem(const struct stat& status) {
    if (S_ISDIR(status.st_mode))
        return "is a folder";
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        return "is not a regular file";
    if (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) > profileSizeLimit)
        return tooLarge();
    return {};
}

// The file's bytes, or why they cannot be had whole (`problem`; the bytes
// are then empty). No file there gives no bytes and no problem; a link to
// no file is a problem. The kind of file is known before it is opened, so
// that no device is opened; one put in its place in between is read no
// further than the limit either. The file holds the password: it is read
// straight into the result, without stdio's buffer, and a buffer outgrown
// is wiped. A regular file's size is known: one read takes it whole and
// tells its end by stopping short of the buffer's. Other files (a FIFO,
// the system's files that tell no size) are read until a read finds their
// end.
std::string readContents(const std::string& path, std::string& problem) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        const int error = errno;
        struct stat link {};
        if (error != ENOENT || lstat(path.c_str(), &link) == 0)
            problem = unreadable(error);
        return {};
    }
    if (!(problem = kindProblem(status)).empty())
        return {};
    const OpenFile file(path);
    if (!file.isOpen()) {
        if (file.error() != ENOENT)  // gone since: as if never there
            problem = unreadable(file.error());
        return {};
    }
    const bool sized = S_ISREG(status.st_mode) && status.st_size > 0;
    const std::size_t size = sized ? static_cast<std::size_t>(status.st_size) : 0;
    WipedText contents;
    WipedText larger;
    std::size_t filled = 0;
    contents.text.resize(sized ? size + 1 : 512);
    for (;;) {
        if (filled == contents.text.size()) {
            if (filled > profileSizeLimit) {
                problem = tooLarge();
                return {};
            }
            larger.text.assign(std::min(contents.text.size() * 2, profileSizeLimit + 1), '\0');
            larger.text.replace(0, filled, contents.text, 0, filled);
            contents.text.swap(larger.text);
            wipe(larger.text);
        }
        const ssize_t n = file.read(contents.text.data() + filled, contents.text.size() - filled);
        if (n == 0)
            break;
        if (n < 0) {
            problem = unreadable(errno);
            return {};
        }
        filled += static_cast<std::size_t>(n);
        if (sized && filled >= size && filled < contents.text.size())
            break;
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
    : state_{readContents(path, problem_), {}} {
    state_.entries = profileEntries(state_.contents, section);
}

ProfileSection::~ProfileSection() { wipe(state_.contents); }

bool ProfileSection::has(const char* key) const {
    return findProfileValue(state_.entries, key).has_value();
}

std::optional<ProfileInteger> ProfileSection::readInteger(const char* key) const {
    const auto value = findProfileValue(state_.entries, key);
    if (!value)
        return std::nullopt;
    return profileIntegerValue(*value);
}

// The cut is by bytes: the file's bytes are the value's.
std::string ProfileSection::readCharacters(const char* key, bool* cut) const {
    const auto value = findProfileValue(state_.entries, key);
    if (cut)
        *cut = false;
    if (!value)
        return {};
    WipedText taken{profileText(*value, textCapacity)};
    WipedText whole{profileText(*value, value->size() + 2)};
    if (cut)
        *cut = profileTextLength(*value) > taken.text.size();
    return valueCharacters(taken.text, whole.text);
}

std::string ProfileSection::readBytes(const char* key, std::string& bytes, bool* cut) const {
    const auto value = findProfileValue(state_.entries, key);
    bytes = value ? profileText(*value, textCapacity) : std::string();
    if (cut)
        *cut = value && profileTextLength(*value) > bytes.size();
    return {};
}

}  // namespace valdrin::platform
