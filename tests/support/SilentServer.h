#pragma once

// A sound server that hangs: a listening unix socket that nobody reads. The
// kernel completes every connection into its backlog, so a client is
// connected and waits for an answer that never comes. Closed, with the
// connections, when it goes. Header only: the tests without the support
// library (the module's) use it too.
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sg::test {

class SilentServer {
public:
    // Listens at `path`, which must not exist yet.
    explicit SilentServer(std::string path) : path_(std::move(path))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.size() >= sizeof address.sun_path)
            return;
        path_.copy(address.sun_path, path_.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 &&
            (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer()
    {
        if (fd_ < 0)
            return;
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] bool listening() const { return fd_ >= 0; }
    // As PULSE_SERVER names it.
    [[nodiscard]] std::string address() const { return "unix:" + path_; }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace sg::test
