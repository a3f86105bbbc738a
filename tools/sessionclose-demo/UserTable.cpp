#include "UserTable.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace demo {

// Leaves `value` as it was on failure. strtol skips leading blanks, so " 7" is accepted but "7 "
// is not.
bool parseInt(const std::string& text, int& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno when a number overflows but does not clear it, so an older error would
    // look like one.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void UserTable::add(const std::string& name, const std::string& password, int returnCode) {
    users_[name] = User{password, returnCode};
}

bool UserTable::addEntry(const std::string& entry, std::string& error) {
    const std::size_t first = entry.find(':');
    const std::size_t last = entry.rfind(':');
    // The entry holds a password: only its name, if any, is repeated.
    if (first == std::string::npos || first == 0) {
        error = "--user needs NAME:PASSWORD:CODE" +
                std::string(first == 0 ? ", but its NAME (before the first ':') is empty" : " (no ':' in it)");
        return false;
    }
    const std::string name = entry.substr(0, first);
    int code = 0;
    if (first == last) {
        error = "--user for '" + name + "' needs NAME:PASSWORD:CODE, but has only one ':'";
        return false;
    }
    if (!parseInt(entry.substr(last + 1), code)) {
        error = "--user for '" + name + "': what follows its last ':' must be CODE, an integer (NAME:PASSWORD:CODE; "
                "the password may hold ':')";
        return false;
    }
    add(name, entry.substr(first + 1, last - first - 1), code);
    return true;
}

// Stops at the first bad line, but the entries before it stay added. Fields end at white space, so
// neither a name nor a password can hold any here.
bool UserTable::addFile(const std::string& path, std::string& error) {
    const auto cannotRead = [&] {
        error = "cannot read " + path + ": " + (errno ? std::strerror(errno) : "read error");
        return false;
    };
    // Cleared so that cannotRead does not report the error of some earlier call.
    errno = 0;
    std::ifstream in(path);
    if (!in)
        return cannotRead();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream fields(line);
        std::string name, password, code, extra;
        if (!(fields >> name) || name[0] == '#')
            continue;
        int value = 0;
        if (!(fields >> password >> code) || (fields >> extra) || !parseInt(code, value)) {
            error = path + ":" + std::to_string(number) + ": expected NAME PASSWORD CODE";
            return false;
        }
        add(name, password, value);
    }
    if (in.bad())  // e.g. a directory, which opens but cannot be read
        return cannotRead();
    return true;
}

Verdict UserTable::judge(const std::string& name, const std::string* password) const {
    // Comes first, so a failing name gets a fault whatever its password, even if it is also a
    // user.
    if (failing_.count(name))
        return {Verdict::Fault, 0};
    const auto user = users_.find(name);
    if (user == users_.end())
        return {Verdict::Denied, denyCode_, name.empty() ? "no user name" : "unknown user"};
    if (!password)
        return {Verdict::Denied, denyCode_, "the password is not Base64"};
    if (user->second.password != *password)
        return {Verdict::Denied, denyCode_, "wrong password"};
    return {Verdict::Accepted, user->second.returnCode};
}

}  // namespace demo
