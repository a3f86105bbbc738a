#include "../ProfileSection.h"
#include "../../Wipe.h"
#include "../ProfileRules.h"
#include "ProfileFormat.h"
#include "ValueCharacters.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace valdrin::platform {
namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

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

// The file's text, in `buffer`, or why it cannot be had whole (`problem`;
// the text is then empty and the buffer released). No file there gives no
// text and no problem; a link to no file is a problem. The kind of file is
// known before it is opened, so that no device is opened; one put in its
// place in between is read no further than the limit either. The file holds
// the password: it is read straight into the buffer, without stdio's, and a
// buffer outgrown is wiped. A regular file's size is known: one read takes
// it whole and tells its end by stopping short of the buffer's. Other files
// (a FIFO, the system's files that tell no size) are read until a read finds
// their end. A UTF-8 mark that begins the file is no part of its text.
std::string_view readContents(const std::string& path, std::string& problem, FileBuffer& buffer) {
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
    std::size_t filled = 0;
    buffer.resize(sized ? size + 1 : 512, 0);
    for (;;) {
        if (filled == buffer.capacity()) {
            if (filled > profileSizeLimit) {
                problem = tooLarge();
                buffer.release();
                return {};
            }
            buffer.resize(std::min(filled * 2, profileSizeLimit + 1), filled);
        }
        const ssize_t n = file.read(buffer.data() + filled, buffer.capacity() - filled);
        if (n == 0)
            break;
        if (n < 0) {
            problem = unreadable(errno);
            buffer.release();
            return {};
        }
        filled += static_cast<std::size_t>(n);
        if (sized && filled >= size && filled < buffer.capacity())
            break;
    }
    std::string_view text(buffer.data(), filled);
    if (text.substr(0, 3) == utf8Mark)
        text.remove_prefix(3);
    return text;
}

}  // namespace

void FileBuffer::resize(std::size_t capacity, std::size_t kept) {
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (kept > 0)
        std::memcpy(larger.get(), bytes_.get(), kept);
    release();
    bytes_ = std::move(larger);
    capacity_ = capacity;
}

void FileBuffer::release() {
    if (bytes_)
        wipeMemory(bytes_.get(), capacity_);
    bytes_.reset();
    capacity_ = 0;
}

// The file is read once and its section parsed once; each lookup then only
// goes through the section's entries.
ProfileSection::ProfileSection(const std::string& path, const char* section) {
    state_.contents = readContents(path, problem_, state_.file);
    state_.entries = profileEntries(state_.contents, section);
}

// The file's bytes are wiped as state_.file goes.
ProfileSection::~ProfileSection() = default;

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
    if (cut)
        *cut = profileTextLength(*value) > taken.text.size();
    return valueCharacters(taken.text, wholeProfileText(*value));
}

std::string ProfileSection::readBytes(const char* key, std::string& bytes, bool* cut) const {
    const auto value = findProfileValue(state_.entries, key);
    bytes = value ? profileText(*value, textCapacity) : std::string();
    if (cut)
        *cut = value && profileTextLength(*value) > bytes.size();
    return {};
}

}  // namespace valdrin::platform
