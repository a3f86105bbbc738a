#pragma once

// The session-close service of server.js, run by node as a child process on
// 127.0.0.1:3738 for as long as the object lives.

#include <chrono>
#include <string>
#include <sys/types.h>

namespace valdrin::test {

class NodeService {
  public:
    // Starts `node server.js 3738 <wsdl>` and waits up to `startLimit` for
    // its "listening" line; throws with what node printed when it does not
    // come.
    explicit NodeService(const std::string& wsdl,
                         std::chrono::milliseconds startLimit = std::chrono::seconds(20));
    ~NodeService();  // stop()
    NodeService(const NodeService&) = delete;
    NodeService& operator=(const NodeService&) = delete;

    // Ends the process by its id (SIGTERM, SIGKILL if it lingers) and reaps it.
    void stop();

  private:
    std::string readUntilListening(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int output_ = -1;    // node's stdout and stderr
    int lifeline_ = -1;  // node's stdin: when we go, node sees it end and exits
};

// The WSDL files beside server.js: the service in the build's namespace,
// and the same service in another namespace.
std::string serviceWsdl();
std::string foreignWsdl();

}  // namespace valdrin::test
