/*
 * Carries a second start's arguments to the running instance over a Unix stream socket. hand_off
 * connects, sends the NUL-separated payload, closes its sending side to mark the end and waits for
 * a one-byte answer. On the other side listen_for_instances fills a Receiver, and serve_instances,
 * called from the main loop, collects each peer's bytes across calls until that end arrives. All
 * sockets are non-blocking; only the sender waits, in poll and against one deadline.
 */
#include "shell/instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shell {
namespace {

// Closes its descriptor on each return path. Copying is deleted because two owners would close the
// same number twice; setting fd to -1 gives up ownership.
struct Descriptor {
  int fd;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool address_of(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The size must stay below sun_path, so that the zeroed struct leaves a terminating NUL: with
  // Linux's 108 bytes, 107 characters fit and 108 are refused.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

int stream_socket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// errno stays as connect left it, which listen_for_instances relies on.
bool connect_to(int fd, const std::string& path) {
  sockaddr_un address;
  if (!address_of(path, address)) return false;
  return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A deadline already passed gives 0, since poll takes a negative timeout as waiting forever.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on fd until the deadline; false on timeout or error.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, remaining_ms(deadline));
    if (n > 0) return true;
    // After a signal the loop polls again with the time then remaining, so interruptions do not
    // stretch the wait.
    if (n == 0 || errno != EINTR) return false;
  }
}

bool send_all(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
    // vanished peer into an error return instead of a SIGPIPE that would end the process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else if (!wait_for(fd, POLLOUT, deadline)) {
      return false;
    }
  }
  return true;
}

std::uint64_t name_hash(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a: the socket name only needs to be stable
  // The unsigned char keeps bytes above 127 from being sign-extended into the hash.
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Fills the gap with the last peer, so order is not kept and index i then holds a peer not yet
// looked at. Peer has no destructor, hence the close by hand.
void drop(std::vector<Receiver::Peer>& peers, std::size_t i) {
  ::close(peers[i].fd);
  peers[i] = std::move(peers.back());
  peers.pop_back();
}

// Serves both as the listen backlog and as the cap on peers still sending.
constexpr std::size_t most_peers = 8;

}  // namespace

std::string socket_directory_candidate() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  return "/tmp/quenvale-" + std::to_string(geteuid());
}

bool own_directory(const std::string& directory) {
  // Only the /tmp fallback is created. The result is ignored because the lstat below decides, and
  // lstat sees a link as a link, not as the directory behind it.
  if (directory.rfind("/tmp/quenvale-", 0) == 0) mkdir(directory.c_str(), 0700);  // EEXIST is fine
  struct stat s;
  return lstat(directory.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == geteuid();
}

std::string socket_path(const std::string& directory, const std::string& program_path) {
  // The name takes 10 + 16 + 7 = 33 characters and a NUL, within the 40.
  char name[40];
  std::snprintf(name, sizeof name, "/quenvale-%016llx.socket", static_cast<unsigned long long>(name_hash(program_path)));
  return directory + name;
}

std::string hand_off_payload(const std::vector<std::string>& arguments) {
  std::string payload;
  for (const std::string& a : arguments) {
    payload += a;
    payload += '\0';
  }
  return payload;
}

std::vector<std::string> split_payload(const std::string& payload) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  // The bytes a, NUL, NUL, b give "a", "" and "b": empty arguments survive, and the last one needs
  // no NUL.
  while (at < payload.size()) {
    std::size_t end = payload.find('\0', at);
    if (end == std::string::npos) end = payload.size();
    arguments.push_back(payload.substr(at, end - at));
    at = end + 1;
  }
  return arguments;
}

bool own_user_peer(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == geteuid();
}

bool hand_off(const std::string& path, const std::vector<std::string>& arguments, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  Descriptor s(stream_socket());
  // A full backlog fails at once (EAGAIN) like a missing or stale socket: then this process starts.
  if (s.fd < 0 || !connect_to(s.fd, path) || !own_user_peer(s.fd)) return false;
  // The payload carries no length, so shutting down the sending side is what tells the receiver it
  // is complete; the reply can still come back.
  if (!send_all(s.fd, hand_off_payload(arguments), deadline) || shutdown(s.fd, SHUT_WR) != 0) return false;
  for (;;) {
    char reply = 0;
    ssize_t n = recv(s.fd, &reply, 1, 0);
    if (n == 1) return reply == 1;
    // n == 0 is tested first because errno means nothing then: the instance closed without
    // answering.
    if (n == 0 || (errno != EAGAIN && errno != EINTR) || !wait_for(s.fd, POLLIN, deadline)) return false;
  }
}

Receiver& receiver() {
  static Receiver r;
  return r;
}

void Receiver::close() {
  for (Peer& p : peers) ::close(p.fd);
  peers.clear();
  // The file is removed only if this receiver was listening, so closing an unused one cannot
  // delete another instance's socket. A second close does nothing.
  if (fd >= 0) {
    ::close(fd);
    unlink(path.c_str());
  }
  fd = -1;
  path.clear();
}

bool listen_for_instances(Receiver& r, const std::string& path) {
  r.close();
  sockaddr_un address;
  if (!address_of(path, address)) return false;
  Descriptor s(stream_socket());
  if (s.fd < 0) return false;
  auto bind_here = [&] { return bind(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  if (!bind_here()) {
    struct stat st;
    // Anything at the path that is not a socket is left alone. For a socket, only a refused
    // connection proves that nobody listens.
    if (errno != EADDRINUSE || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    Descriptor probe(stream_socket());
    if (probe.fd < 0 || connect_to(probe.fd, path) || errno != ECONNREFUSED) return false;  // alive, or unknown
    // Nobody listens: a crashed instance left it.
    if (unlink(path.c_str()) != 0 || !bind_here()) return false;
  }
  // Set before listen, while connections are still refused.
  chmod(path.c_str(), 0600);
  if (listen(s.fd, static_cast<int>(most_peers)) != 0) {
    unlink(path.c_str());
    return false;
  }
  r.fd = s.fd;
  // The Receiver owns the descriptor from here; without this, s would close it on return.
  s.fd = -1;
  r.path = path;
  return true;
}

void serve_instances(Receiver& r, void (*take)(std::vector<std::string>&& arguments)) {
  if (r.fd < 0) return;
  const auto now = std::chrono::steady_clock::now();
  for (;;) {
    int peer = accept4(r.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer < 0) break;
    if (!own_user_peer(peer) || r.peers.size() >= most_peers) ::close(peer);
    else r.peers.push_back({peer, {}, now});
  }
  // No step in the loop header: after a drop, index i holds the peer moved there and must be
  // looked at next.
  for (std::size_t i = 0; i < r.peers.size();) {
    Receiver::Peer& p = r.peers[i];
    char buffer[16384];
    ssize_t n;
    // Ends with n > 0 only when the limit is passed: 1,040,000 bytes held plus 16,384 read exceed
    // 1,048,576, so the peer is dropped below without consulting errno.
    while ((n = recv(p.fd, buffer, sizeof buffer, 0)) > 0 && p.payload.size() + static_cast<std::size_t>(n) <= hand_off_limit)
      p.payload.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) {  // the whole message: the sender closed its side
      // The answer goes out after `take` returns, so the time it needs counts against the sender's
      // wait. p refers into r.peers, so `take` must not change that vector.
      take(split_payload(p.payload));
      const char taken = 1;
      send(p.fd, &taken, 1, MSG_NOSIGNAL);
      drop(r.peers, i);
    } else if (n > 0 || (errno != EAGAIN && errno != EINTR) || now - p.since > hand_off_wait) {
      drop(r.peers, i);  // over the limit, broken, or too slow
    } else {
      ++i;
    }
  }
}

}  // namespace shell
