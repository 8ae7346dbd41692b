#pragma once
// The program-wide log. Callers compose each message completely; the log only receives it. The release build
// discards every message; the development build writes time-stamped lines to standard error.
// Never hand it a token, a password or a client secret.

#include <memory>
#include <string>

namespace pellmara {

class LogCustom {
public:
    virtual ~LogCustom() = default;
    virtual void Info(const std::string& text);
    virtual void Warning(const std::string& text);
    virtual void Error(const std::string& text);
    virtual void Debug(const std::string& text);
};

class ReleaseLog : public LogCustom {
public:
    ~ReleaseLog() override = default;
};

// Writes "YYYY-MM-DD hh:nn:ss.zzz LEVEL text" lines to standard error, one write per line so lines from several
// threads never interleave, with token and secret values masked.
class DevelopmentLog : public LogCustom {
public:
    void Info(const std::string& text) override;
    void Warning(const std::string& text) override;
    void Error(const std::string& text) override;
    void Debug(const std::string& text) override;

private:
    static void Write(const char* level, const std::string& text);
};

// Masks the values of credential-bearing members and parameters (refresh_token, access_token, client_secret,
// code, code_verifier, refreshcode, clientsecret, Authorization: Bearer) in JSON, form and header texts.
std::string MaskSecrets(const std::string& text);

// The single log object; the class is chosen at build time.
LogCustom& GetLog();

// Replaces the log object and returns the previous one; for tests that read what was logged.
std::unique_ptr<LogCustom> ReplaceLog(std::unique_ptr<LogCustom> log);

} // namespace pellmara
