// A child process for the tests that run real programs: arguments, extra environment, standard
// output and error captured in files, waits with hard time limits, and a kill when the test ends.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace test {

using Env = std::vector<std::pair<std::string, std::string>>;

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mjz_test_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where the child's standard error goes: a file (err() reads it), or a pipe whose reading end is
// already closed, so that every write to it fails; or nowhere: with StreamsClosed the child starts
// with standard input, output and error all closed, as `<&- 1>&- 2>&-` in a shell leaves them.
enum class ErrStream { File, ClosedPipe, StreamsClosed };
// Where the child's standard output goes: a file (out() reads it), or /dev/full, where every
// write fails for want of space.
enum class OutStream { File, Full };

class ChildProcess {
  public:
    // Starts argv[0] (searched on PATH when it has no slash) with `env` added to this process's
    // environment; an empty value removes the variable. Returns once the program has replaced
    // the child (or the start failed).
    ChildProcess(const std::vector<std::string>& argv, const Env& env,
                 const std::filesystem::path& output_dir, const std::string& tag,
                 ErrStream err_stream = ErrStream::File, OutStream out_stream = OutStream::File)
        : out_path_(output_dir / (tag + ".out")), err_path_(output_dir / (tag + ".err")) {
        std::vector<std::string> env_strings;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& [k, v] : env)
                replaced = replaced || k == key;
            if (!replaced) env_strings.push_back(entry);
        }
        for (const auto& [k, v] : env) {
            if (!v.empty()) env_strings.push_back(k + "=" + v);
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // The exec closes `started`'s writing end: its end of file tells that the program runs.
        int started[2] = {-1, -1};
        int closed_pipe[2] = {-1, -1};
        if (pipe2(started, O_CLOEXEC) != 0) return;
        if (err_stream == ErrStream::ClosedPipe && pipe(closed_pipe) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            // The child goes with the test process, also when that is killed (a time-out) and
            // no destructor runs; a parent already gone is caught by the check after.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
            signal(SIGXFSZ, SIG_DFL);
            const int out = out_stream == OutStream::Full
                                ? open("/dev/full", O_WRONLY)
                                : open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (closed_pipe[0] >= 0) close(closed_pipe[0]);  // no reader is left
            const int err = err_stream == ErrStream::ClosedPipe
                                ? closed_pipe[1]
                                : open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (err_stream == ErrStream::StreamsClosed) {
                for (int fd : {0, 1, 2, in, out, err})
                    close(fd);
            }
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(started[1]);
        if (closed_pipe[0] >= 0) {
            close(closed_pipe[0]);
            close(closed_pipe[1]);
        }
        char byte = 0;
        while (pid_ > 0 && read(started[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(started[0]);
    }
    ~ChildProcess() {
        if (running()) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            wait_for_exit(std::chrono::seconds(5));
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() const { return pid_ > 0 && !exited_; }
    pid_t pid() const { return pid_; }

    // True once the process has ended within the time limit.
    bool wait_for_exit(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!exited_) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The exit status, or 128 + the signal that ended it.
    int exit_status() const { return status_; }
    void send(int sig) const {
        if (running()) kill(pid_, sig);
    }

    std::string out() const { return read_file(out_path_); }
    std::uintmax_t out_size() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(out_path_, ec);
        return ec ? 0 : size;
    }
    std::string err() const { return read_file(err_path_); }

    // Polls the standard error stream until it contains `needle`.
    bool wait_for_err(const std::string& needle, std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (err().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return err().find(needle) != std::string::npos;
    }

  private:
    std::filesystem::path out_path_;
    std::filesystem::path err_path_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace test
