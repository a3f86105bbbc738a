// The demo service's users and what each is answered.
#ifndef SESSIONCLOSE_DEMO_USERTABLE_H
#define SESSIONCLOSE_DEMO_USERTABLE_H

#include <map>
#include <set>
#include <string>

namespace demo {

struct Verdict {
    enum Kind { Accepted, Denied, Fault } kind;
    int returnCode;            // for Accepted and Denied
    const char* why = nullptr;  // for Denied
};

class UserTable {
public:
    explicit UserTable(int denyCode = -1) : denyCode_(denyCode) {}

    void setDenyCode(int code) { denyCode_ = code; }
    // A later entry for the same name replaces the earlier one.
    void add(const std::string& name, const std::string& password, int returnCode);
    void addFailing(const std::string& name) { failing_.insert(name); }

    // "NAME:PASSWORD:CODE"; the password may itself hold colons.
    bool addEntry(const std::string& entry, std::string& error);
    // Lines "NAME PASSWORD CODE"; blank lines and lines starting with # are skipped.
    bool addFile(const std::string& path, std::string& error);

    // password is null when the request's could not be decoded.
    Verdict judge(const std::string& name, const std::string* password) const;
    bool empty() const { return users_.empty() && failing_.empty(); }

private:
    struct User {
        std::string password;
        int returnCode;
    };
    std::map<std::string, User> users_;
    std::set<std::string> failing_;
    int denyCode_;
};

// A whole decimal 32-bit integer, optionally signed.
bool parseInt(const std::string& text, int& value);

}  // namespace demo

#endif
