// The single instance: a second start hands its arguments over a Unix socket to the instance
// already running from the same program file, which takes them between two events of its loop.
// The socket lives in $XDG_RUNTIME_DIR, else in a 0700 directory under /tmp named for the user;
// only peers of the same user are heard.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace shell {

// The socket's directory: $XDG_RUNTIME_DIR, else /tmp/quenvale-<uid>.
std::string socket_directory_candidate();
// Whether it is a directory (not a link) of this user's own; the one under /tmp is made, 0700,
// when missing. Another user's directory leaves the program without a single instance.
bool own_directory(const std::string& directory);
// The socket of the instances of the program at `program_path`, inside `directory`.
std::string socket_path(const std::string& directory, const std::string& program_path);

// Each argument followed by one NUL byte; and back, a last argument without its NUL included.
std::string hand_off_payload(const std::vector<std::string>& arguments);
std::vector<std::string> split_payload(const std::string& payload);

// Whether the peer of a connected Unix socket runs as this process's user.
bool own_user_peer(int fd);

// The sender: true when an instance listening at `path` took the arguments (reply byte 1)
// within `wait`. No instance, a stale socket, a refusal, a silent or hung instance: false.
bool hand_off(const std::string& path, const std::vector<std::string>& arguments,
              std::chrono::milliseconds wait);

// The receiver: a non-blocking listening socket and the peers still sending.
struct Receiver {
  struct Peer {
    int fd = -1;
    std::string payload;
    std::chrono::steady_clock::time_point since;
  };
  int fd = -1;
  std::string path;
  std::vector<Peer> peers;

  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }
  void close();
};

inline constexpr std::size_t hand_off_limit = 1 << 20;  // bytes a peer may send
inline constexpr std::chrono::milliseconds hand_off_wait{2000};

// The running program's receiver.
Receiver& receiver();

// Listens at `path`, replacing the socket a crashed instance left behind; false when another
// instance answers there or the socket cannot be made.
bool listen_for_instances(Receiver& r, const std::string& path);
// Never waits: takes new peers (other users' are dropped), reads what they have sent, and for
// each complete message calls `take` with its arguments, then answers 1. A peer that sends more
// than the limit, or stays unfinished longer than the wait, is dropped.
void serve_instances(Receiver& r, void (*take)(std::vector<std::string>&& arguments));

}  // namespace shell
