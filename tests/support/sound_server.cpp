/*
 * Runs a private pulseaudio child in a fresh temporary folder. The constructor first sweeps dead
 * folders left by earlier runs, then makes its own folder and spawns the server. It then polls the
 * server's Unix socket until a connection succeeds, the child exits, or the deadline passes.
 * stop() runs from the destructor and from each failed start-up path; it ends the process and
 * deletes the folder. client_environment() is built from folder_, so it only points at a live
 * server while running() holds.
 */
#include "support/sound_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/process.h"

namespace {

// Also shown in error messages as whole seconds, giving "15 s".
constexpr int kStartTimeoutMs = 15000;

// Both the server's socket= argument and the readiness probe use this path, so they must agree.
std::string socket_path(const std::string& folder) { return folder + "/native"; }

// True once something accepts connections on the server's socket.
bool accepts(const std::string& path) {
    // SOCK_CLOEXEC keeps the probe descriptor out of any child spawned while it is open.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short, and the zeroed address keeps the path terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Folders a killed test left behind: nothing answers on their socket and
// they are older than any server still starting.
void remove_stale_folders(const std::filesystem::path& parent) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable parent give no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        if (entry.path().filename().string().rfind("velmora-sound-", 0) != 0) continue;
        // If reading the write time fails, error is set and the entry is skipped. The two-minute
        // margin is well above the 15 s start-up bound.
        const auto age = std::filesystem::file_time_type::clock::now() - entry.last_write_time(error);
        if (!error && age > std::chrono::minutes(2) && !accepts(socket_path(entry.path().string())))
            std::filesystem::remove_all(entry.path(), error);
    }
}

}  // namespace

SoundServer::SoundServer(const std::string& log_path) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as if it were unset.
    const std::string parent = tmp && *tmp ? tmp : "/tmp";
    remove_stale_folders(parent);
    std::string pattern = parent + "/velmora-sound-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "couldn't make a folder for the sound server under " + pattern;
        return;
    }
    folder_ = pattern;
    // Everything the server keeps goes under folder_; it talks to no bus,
    // no X display and no sound card, and exits a minute after its last
    // client should this process die without stopping it.
    const std::vector<std::string> arguments{
        "--daemonize=no", "-n", "--use-pid-file=no", "--system=no", "--realtime=no", "--high-priority=no",
        "--exit-idle-time=60", "--log-target=stderr",
        "-L", "module-null-sink sink_name=" + sink() + " rate=44100 channels=2",
        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_path(folder_),
        // As on a desktop, the sink sleeps when nothing plays; waking, it
        // renders its longest block first.
        "-L", "module-suspend-on-idle timeout=1"};
    const std::vector<std::string> environment{
        "HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_, "XDG_CONFIG_HOME=" + folder_ + "/config",
        "XDG_STATE_HOME=" + folder_ + "/state", "DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY="};
    server_ = spawn_process("pulseaudio", arguments, environment, log_path);
    if (server_ <= 0) {
        server_ = -1;
        error_ = "couldn't start pulseaudio (is the pulseaudio package installed?)";
        // stop() here removes the folder that was made even though no server ran.
        stop();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!accepts(socket_path(folder_))) {
        // A zero timeout is a single non-blocking check. A result of 0 or more means the child has
        // already been reaped, so server_ is cleared and stop() will not signal a stale id.
        const bool exited = wait_for_process(server_, 0) >= 0;
        if (exited) server_ = -1;
        if (exited || std::chrono::steady_clock::now() > deadline) {
            error_ = "pulseaudio did not open its socket within " + std::to_string(kStartTimeoutMs / 1000) +
                     " s; see " + log_path;
            stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SoundServer::~SoundServer() { stop(); }

std::vector<std::string> SoundServer::client_environment() const {
    // The cookie path is inside the folder, and the client config is pointed at /dev/null so no
    // user client settings apply.
    return {"PULSE_SERVER=unix:" + socket_path(folder_), "PULSE_COOKIE=" + folder_ + "/cookie",
            "PULSE_CLIENTCONFIG=/dev/null"};
}

void SoundServer::use_in_this_process() const {
    for (const std::string& entry : client_environment()) {
        const auto equals = entry.find('=');
        // Splits at the first '=', so values may themselves contain '='; the final 1 overwrites
        // any existing value.
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

void SoundServer::stop() {
    if (server_ > 0) {
        kill(server_, SIGTERM);
        // SIGTERM first, with five seconds to exit, then SIGKILL and a reap.
        if (wait_for_process(server_, 5000) < 0) kill_process(server_);
        server_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        // Clearing folder_ makes a second stop(), such as the destructor's after a failed start,
        // do nothing.
        folder_.clear();
    }
}
