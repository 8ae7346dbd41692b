/*
 * Starts a Python server script as a child process and gets its port back over a pipe. The first
 * server asks for the certificates, which openssl child processes make once and which all later
 * servers share. Both kinds of child go through the same spawn and wait helpers: openssl runs to
 * its end, while a server keeps running, tied to its object by a process id and the write end of
 * its standard input. The order in the constructor matters: certificates, spawn, closing the
 * parent's copy of the output pipe, reading the port, and only then the CA variable.
 */
#include "fakes/https_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace pellmara::test {
namespace fs = std::filesystem;
namespace {

// One limit for the whole port line, not for each read.
constexpr auto kStartTimeout = std::chrono::seconds(30);

// Joins the arguments with single spaces and no quoting, so the text suits error messages, not a
// shell.
std::string CommandText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

// Takes errno as it stands at the call, so it belongs directly after the call that failed. Spawn
// builds its error itself because posix_spawnp returns the error number.
std::system_error SystemError(const std::string& what) { return {errno, std::generic_category(), what}; }

// Owns the list of descriptor changes a child makes before its program starts. They take effect in
// the order they were added.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void Redirect(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void OpenForWriting(int target, const fs::path& file) {
        // O_TRUNC drops what an earlier run left in the file.
        posix_spawn_file_actions_addopen(&actions_, target, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// Both ends close on exec; a FileActions redirection hands one to the child as a standard stream.
class Pipe {
public:
    Pipe() {
        if (pipe2(ends_, O_CLOEXEC) != 0) {
            throw SystemError("cannot make a pipe");
        }
    }
    ~Pipe() {
        CloseReadEnd();
        CloseWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    // Hands the descriptor to the caller, who must close it; the -1 left behind makes the
    // destructor skip it.
    int ReleaseWriteEnd() { return std::exchange(ends_[1], -1); }
    void CloseReadEnd() { Close(ends_[0]); }
    void CloseWriteEnd() { Close(ends_[1]); }

private:
    static void Close(int& end) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }

    int ends_[2] = {-1, -1};
};

// Looks the program up in PATH and passes on this process's environment. The argv entries point
// into the caller's strings, and the list must end with a null pointer.
pid_t Spawn(const std::vector<std::string>& arguments, const FileActions& actions) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (const int error = posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ); error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot start " + CommandText(arguments));
    }
    return pid;
}

// Returns the raw wait status, not the exit code: on Linux, exit code 1 reads as 256. A signal
// only restarts the wait; any other failure gives -1, which Run counts as a failed command.
int WaitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

// Runs a program to its end. Its output goes to a file in the folder and shows only in the error when it fails.
void Run(const std::vector<std::string>& arguments, const TempDir& folder) {
    const fs::path outputFile = folder.Path() / "output.txt";
    FileActions actions;
    actions.OpenForWriting(STDOUT_FILENO, outputFile);
    // Comes after the file is opened: the other way round, standard error would still go to the
    // parent's standard output.
    actions.Redirect(STDOUT_FILENO, STDERR_FILENO);
    const int status = WaitForExit(Spawn(arguments, actions));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream output(outputFile);
        throw std::runtime_error("failed (status " + std::to_string(status) + "): " + CommandText(arguments) + "\n" +
                                 std::string(std::istreambuf_iterator<char>(output), {}));
    }
}

struct KeyPair {
    fs::path certificate;
    fs::path key;
};

// Elliptic-curve keys: made in milliseconds, where RSA keys would slow down every test process.
std::vector<std::string> NewKeyArguments(const KeyPair& pair) {
    // Without -nodes openssl would ask for a passphrase to encrypt the key.
    return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", pair.key, "-out", pair.certificate};
}

// The "-ca" in the file names keeps an authority apart from a server certificate of the same name,
// as with "untrusted".
KeyPair MakeAuthority(const TempDir& folder, const std::string& name) {
    KeyPair authority{folder.Path() / (name + "-ca.pem"), folder.Path() / (name + "-ca.key")};
    std::vector<std::string> command{"openssl", "req", "-x509", "-days", "7", "-subj", "/CN=Pellmara test CA " + name,
                                     "-addext", "basicConstraints=critical,CA:TRUE",
                                     "-addext", "keyUsage=critical,keyCertSign,cRLSign"};
    const auto key = NewKeyArguments(authority);
    command.insert(command.end(), key.begin(), key.end());
    Run(command, folder);
    return authority;
}

KeyPair MakeServerCertificate(const TempDir& folder, const std::string& name, const KeyPair& authority,
                              const std::string& subjectAltNames) {
    KeyPair server{folder.Path() / (name + ".pem"), folder.Path() / (name + ".key")};
    // The -out file is a signing request here, while the new key goes straight to its final place
    // beside the certificate.
    const KeyPair request{folder.Path() / (name + ".csr"), server.key};
    std::vector<std::string> command{"openssl", "req", "-new", "-subj", "/CN=" + name};
    const auto key = NewKeyArguments(request);
    command.insert(command.end(), key.begin(), key.end());
    Run(command, folder);

    // openssl x509 -req takes the extensions from this file; the host names a client checks come
    // from subjectAltName.
    const fs::path extensions = folder.Write(name + ".ext", "subjectAltName=" + subjectAltNames +
                                                                "\nbasicConstraints=critical,CA:FALSE\n"
                                                                "extendedKeyUsage=serverAuth\n");
    Run({"openssl", "x509", "-req", "-days", "7", "-in", request.certificate, "-CA", authority.certificate, "-CAkey",
         authority.key, "-CAcreateserial", "-extfile", extensions, "-out", server.certificate},
        folder);
    return server;
}

TestCertificates MakeCertificates(const TempDir& folder) {
    const KeyPair trusted = MakeAuthority(folder, "trusted");
    const KeyPair server = MakeServerCertificate(folder, "server", trusted, "IP:127.0.0.1,DNS:localhost");
    const KeyPair wrongHost = MakeServerCertificate(folder, "wrong-host", trusted, "DNS:elsewhere.invalid");
    // Covers the same hosts as the good certificate, so only its issuer can make a client refuse
    // it.
    const KeyPair untrusted =
        MakeServerCertificate(folder, "untrusted", MakeAuthority(folder, "untrusted"), "IP:127.0.0.1,DNS:localhost");
    return {trusted.certificate, server.certificate, server.key, untrusted.certificate,
            untrusted.key,       wrongHost.certificate, wrongHost.key};
}

KeyPair Presented(ServerCertificate certificate) {
    const TestCertificates& certificates = TestCertificates::Get();
    switch (certificate) {
    case ServerCertificate::Untrusted:
        return {certificates.untrustedCertificate, certificates.untrustedKey};
    case ServerCertificate::WrongHost:
        return {certificates.wrongHostCertificate, certificates.wrongHostKey};
    case ServerCertificate::Trusted:
        break;
    }
    return {certificates.serverCertificate, certificates.serverKey};
}

// Reads the "PORT <n>" line a starting server prints.
int ReadPort(int output, const std::string& command) {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    std::string line;
    for (char c = 0; c != '\n';) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        pollfd wanted{output, POLLIN, 0};
        // A negative timeout would make poll wait forever, so a deadline already passed counts as
        // 0.
        const int ready = poll(&wanted, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready == 0) {
            throw std::runtime_error("no port line within " + std::to_string(kStartTimeout.count()) + " s from " +
                                     command);
        }
        // A failed poll shares the error check below: EINTR from either call goes round again with
        // the time that is left.
        const ssize_t count = ready < 0 ? -1 : read(output, &c, 1);
        if (count < 0 && errno != EINTR) {
            throw SystemError("cannot read the port line of " + command);
        }
        if (count == 0) {
            throw std::runtime_error("ended before printing its port (\"" + line + "\"): " + command);
        }
        if (count == 1 && c != '\n') {
            line += c;
        }
    }
    int port = 0;
    constexpr std::string_view prefix = "PORT ";
    const char* end = line.data() + line.size();
    // The number must fill the rest of the line: "PORT 8443" gives 8443, while "PORT 8443x" stops
    // before the end and is refused. "PORT " alone and a number too large for int leave port at 0,
    // which is refused too.
    if (!line.starts_with(prefix) || std::from_chars(line.data() + prefix.size(), end, port).ptr != end ||
        port <= 0) {
        throw std::runtime_error("expected \"PORT <n>\", got \"" + line + "\" from " + command);
    }
    return port;
}

}  // namespace

const TestCertificates& TestCertificates::Get() {
    // Static like the paths that point into it, and declared first so that it is destroyed after
    // them.
    static const TempDir folder("pellmara-certificates");
    static const TestCertificates certificates = MakeCertificates(folder);
    return certificates;
}

FakeHttpsServer::FakeHttpsServer(const std::string& script, std::vector<std::string> extraArguments,
                                 ServerCertificate certificate) {
    const fs::path scriptPath = fs::path(PELLMARA_TEST_FAKES_DIR) / script;
    if (!fs::is_regular_file(scriptPath)) {
        throw std::runtime_error("no fake server script " + scriptPath.string());
    }
    const KeyPair presented = Presented(certificate);
    // -B: no __pycache__ folders in the source tree.
    std::vector<std::string> arguments{"python3", "-B", scriptPath.string(), "--port", "0", "--cert",
                                       presented.certificate.string(), "--key", presented.key.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());

    Pipe input;
    Pipe output;
    FileActions actions;
    actions.Redirect(input.ReadEnd(), STDIN_FILENO);
    actions.Redirect(output.WriteEnd(), STDOUT_FILENO);
    pid_ = Spawn(arguments, actions);
    // Kept open for the server's whole life, since the script ends when its input closes. The
    // pipe's close-on-exec flag keeps this end out of the child, which would otherwise hold its
    // own input open.
    lifeline_ = input.ReleaseWriteEnd();
    output.CloseWriteEnd();  // so the read sees the end when the server dies
    try {
        port_ = ReadPort(output.ReadEnd(), CommandText(arguments));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the child must be ended
        // here.
        Stop();
        throw;
    }
    // Names the throw-away CA whichever certificate is presented, so a client that relies on it
    // should refuse the untrusted one.
    trustedCa_.emplace("PELLMARA_CA_FILE", TestCertificates::Get().caCertificate.c_str());
}

FakeHttpsServer::~FakeHttpsServer() { Stop(); }

// Runs once for each started server, from the destructor or the failed constructor. It needs a
// real process id, because kill takes -1 as every process it may signal. SIGKILL keeps the wait
// short even if the script ignores its closed input, and the wait leaves no zombie behind.
void FakeHttpsServer::Stop() {
    close(std::exchange(lifeline_, -1));
    kill(pid_, SIGKILL);
    WaitForExit(std::exchange(pid_, -1));
}

std::string FakeHttpsServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

}  // namespace pellmara::test
