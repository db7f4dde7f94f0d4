#pragma once
// The built tool started with fork and exec, for what only a process shows:
// its exit status or the signal that ended it, a standard output that cannot
// be written, a file size limit. POSIX only.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace cobranth::testing {

enum class ChildOutput {
    Captured,    // a pipe the test reads
    Discarded,   // /dev/null
    DevFull,     // every write fails with ENOSPC
    ClosedPipe,  // a pipe whose reading end is closed before the child starts: EPIPE
};

struct ChildOptions {
    ChildOutput output = ChildOutput::Captured;
    long long fileSizeLimit = -1;  // RLIMIT_FSIZE in the child, bytes; -1 leaves it
};

struct ChildEnd {
    bool exited = false;
    int code = -1;    // exit status when exited
    int signal = 0;   // the signal that ended it otherwise
    std::string out;  // standard output, when captured
    std::string err;  // standard error
};

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options = {}) {
        std::vector<std::string> argvStrings{program};
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argvStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string errPath = dir_.file("stderr").string();
        int outFd = -1;
        int pipeFds[2] = {-1, -1};
        if (options.output == ChildOutput::Captured || options.output == ChildOutput::ClosedPipe) {
            if (pipe(pipeFds) != 0) return;
            if (options.output == ChildOutput::ClosedPipe) {
                close(pipeFds[0]);  // before the child exists: its first write fails
                pipeFds[0] = -1;
            }
            outFd = pipeFds[1];
        } else {
            outFd = open(options.output == ChildOutput::DevFull ? "/dev/full" : "/dev/null",
                         O_WRONLY | O_CLOEXEC);
        }
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

        pid_ = fork();
        if (pid_ == 0) {
            // The tool must set up its own signals: start it with the defaults.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
            if (options.fileSizeLimit >= 0) {
                const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                                   static_cast<rlim_t>(options.fileSizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            dup2(outFd, 1);
            dup2(errFd, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(outFd);
        close(errFd);
        outRead_ = pipeFds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !waited_) wait();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    const TempDir& folder() const { return dir_; }

    ChildEnd wait() {
        ChildEnd end;
        if (outRead_ >= 0) {
            char buffer[65536];
            for (ssize_t n; (n = read(outRead_, buffer, sizeof buffer)) != 0;) {
                if (n > 0)
                    end.out.append(buffer, static_cast<std::size_t>(n));
                else if (errno != EINTR)
                    break;
            }
            close(outRead_);
            outRead_ = -1;
        }
        int status = 0;
        while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        end.exited = WIFEXITED(status);
        end.code = end.exited ? WEXITSTATUS(status) : -1;
        end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        end.err = readBytes(dir_.file("stderr"));
        return end;
    }

private:
    TempDir dir_;  // holds the child's standard error
    pid_t pid_ = -1;
    int outRead_ = -1;
    bool waited_ = false;
};

}  // namespace cobranth::testing
