// The hand-off socket against real sockets and, where the test may change its user, a real peer
// of another user.
#include "shell/instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace shell {
namespace {

// A user other than root, for the tests that switch or give away ownership; both need root.
constexpr uid_t nobody = 65534;

// Gives each test a directory and socket path of its own; the process id in the name keeps
// parallel runs apart. Senders run as forked children, because a sender waits for an answer that
// this process has to give.
class HandOff : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("instance_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "s.socket").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `peer` in a child process (as `user` when set) and returns its exit status.
  template <class Peer>
  static pid_t child(uid_t user, Peer peer) {
    pid_t pid = fork();
    // The child leaves through _exit, so it never returns into the test or runs TearDown on the
    // shared directory. Status 90 marks a failed setuid, apart from the small numbers the peers
    // return.
    if (pid == 0) {
      if (user != 0 && setuid(user) != 0) _exit(90);
      _exit(peer());
    }
    return pid;
  }
  static int status_of(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Static, so that the plain function take can reach it. It outlives a single test, so tests that
  // look at it clear it first.
  static inline std::vector<std::vector<std::string>> taken;
  static void take(std::vector<std::string>&& arguments) { taken.push_back(std::move(arguments)); }

  // Serves until the child has ended, as the main loop would between its events.
  static int serve_until_done(Receiver& r, pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs; once it has ended, the call
    // reaps it and fills in status.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      serve_instances(r, take);
      usleep(1000);
    }
    // The child may have sent its data and ended after the loop's last serving, so one more round
    // picks up what is left.
    serve_instances(r, take);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST(HandOffPayload, EachArgumentEndsInNulAndSplitsBack) {
  // The lengths are given because a plain literal would be cut at its first NUL: "a" and "bc" make
  // 2 + 3 = 5 bytes. Two empty arguments make two bytes, which keeps them distinct from no
  // arguments at all.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"a", "bc"}, std::string("a\0bc\0", 5)},
      {{"a", "b c"}, std::string("a\0b c\0", 6)},
      {{"", ""}, std::string("\0\0", 2)},
  };
  for (const auto& [arguments, payload] : cases) {
    EXPECT_EQ(hand_off_payload(arguments), payload);
    EXPECT_EQ(split_payload(payload), arguments);
  }
  // A last piece without its NUL still counts as an argument.
  EXPECT_EQ(split_payload(std::string("a\0tail", 6)), (std::vector<std::string>{"a", "tail"}));
}

TEST_F(HandOff, ArgumentsReachTheReceiverAndTheSenderHearsYes) {
  Receiver r;
  ASSERT_TRUE(listen_for_instances(r, path_));
  taken.clear();
  pid_t sender = child(0, [&] { return hand_off(path_, {"a", "b c"}, hand_off_wait) ? 0 : 1; });
  EXPECT_EQ(serve_until_done(r, sender), 0);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], (std::vector<std::string>{"a", "b c"}));
  r.close();
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_FALSE(hand_off(path_, {"a"}, hand_off_wait)) << "nobody listens any more";
}

TEST_F(HandOff, ALiveSocketIsNotTakenOverAndAStaleOneIs) {
  Receiver first, second;
  ASSERT_TRUE(listen_for_instances(first, path_));
  EXPECT_FALSE(listen_for_instances(second, path_));
  // A crashed instance leaves its socket file behind with nobody listening.
  ::close(first.fd);
  // The system may give the closed number to the second receiver's socket, so the first must not
  // keep it.
  first.fd = -1;
  // Closing only the descriptor leaves the file, whereas the receiver's own close removes it, as
  // the test above checks.
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_TRUE(listen_for_instances(second, path_));
}

TEST_F(HandOff, APeerSendingMoreThanTheLimitIsDroppedUnanswered) {
  Receiver r;
  ASSERT_TRUE(listen_for_instances(r, path_));
  taken.clear();
  pid_t sender = child(0, [&] {
    // The argument alone fills the limit, and its ending NUL takes the payload one byte over.
    return hand_off(path_, {std::string(hand_off_limit, 'x')}, hand_off_wait) ? 0 : 1;
  });
  EXPECT_EQ(serve_until_done(r, sender), 1);
  EXPECT_TRUE(taken.empty());
  EXPECT_TRUE(r.peers.empty());
}

TEST_F(HandOff, ASilentPeerIsDroppedAfterTheWaitWithoutBlocking) {
  Receiver r;
  ASSERT_TRUE(listen_for_instances(r, path_));
  // No child is needed: the connect and this small send complete before the receiver is served.
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The sending side stays open after these four bytes, so the message remains unfinished.
  ASSERT_EQ(send(s, "half", 4, 0), 4);
  taken.clear();
  const auto began = std::chrono::steady_clock::now();
  serve_instances(r, take);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(100));
  EXPECT_EQ(r.peers.size(), 1u);
  // The bound of twice the wait makes a receiver that never drops the peer fail the test instead
  // of hanging it.
  while (!r.peers.empty() && std::chrono::steady_clock::now() - began < hand_off_wait * 2) {
    serve_instances(r, take);
    usleep(10000);
  }
  EXPECT_TRUE(r.peers.empty());
  // The peer must also get its full wait. The clock was read before the first serving, so the
  // measured time cannot come out shorter than the receiver's own.
  EXPECT_GE(std::chrono::steady_clock::now() - began, hand_off_wait);
  EXPECT_TRUE(taken.empty());
  char reply;
  // A recv of 0 is the end of the stream: closed, with no reply byte before it.
  EXPECT_EQ(recv(s, &reply, 1, 0), 0) << "dropped without an answer";
  ::close(s);
}

TEST_F(HandOff, APeerOfAnotherUserIsNotHeard) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  Receiver r;
  ASSERT_TRUE(listen_for_instances(r, path_));
  // Open the way for the other user, so that only the peer check stands between it and the receiver.
  chmod(dir_.c_str(), 0777);
  chmod(path_.c_str(), 0777);
  taken.clear();
  // hand_off itself refuses a receiver of another user: this peer speaks the protocol by hand.
  pid_t sender = child(nobody, [&] {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 2;
    if (own_user_peer(s)) return 3;  // the receiver runs as root: not this user's
    // Four letters and the NUL make one complete argument. MSG_NOSIGNAL keeps a connection the
    // receiver has already closed from killing the child with SIGPIPE.
    send(s, "evil\0", 5, MSG_NOSIGNAL);
    // Ends the message, so that the refusal cannot be put down to an unfinished one.
    shutdown(s, SHUT_WR);
    char reply = 0;
    return recv(s, &reply, 1, 0) == 1 ? 1 : 0;
  });
  EXPECT_EQ(serve_until_done(r, sender), 0) << "2: could not connect, 3: peer check, 1: answered";
  EXPECT_TRUE(taken.empty());
}

TEST_F(HandOff, OnlyADirectoryOfThisUsersOwnServes) {
  EXPECT_TRUE(own_directory(dir_.string()));
  EXPECT_FALSE(own_directory((dir_ / "missing").string()));
  std::filesystem::create_directory_symlink(dir_, dir_ / "link");
  EXPECT_FALSE(own_directory((dir_ / "link").string())) << "a link is not a directory";
  // Only root may give a directory away, so other users run the test without this part.
  if (geteuid() == 0) {
    std::filesystem::create_directory(dir_ / "foreign");
    ASSERT_EQ(chown((dir_ / "foreign").c_str(), nobody, nobody), 0);
    EXPECT_FALSE(own_directory((dir_ / "foreign").string()));
  }
}

}  // namespace
}  // namespace shell
