/*
 * Checks the masking of secrets, the two log classes and the exchange of the global log object.
 * The log classes are judged by what reaches the process's real output: a capture object redirects
 * a standard descriptor to a temporary file, the test logs, and Finish puts the descriptor back
 * and returns the text for comparison. Masking is checked directly through a table of texts, and
 * once more through a written line. The tests that replace the global log rely on the old object
 * being handed back, so they can compare it and reinstall it.
 */
#include "platform/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <iomanip>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pellmara {
namespace {

// Points a standard descriptor at a temporary file for the life of the object.
class OutputCapture {
public:
    // The members are set in declaration order, so saved_ already holds a duplicate of the real
    // descriptor before the body redirects anything. That duplicate is the only way back to the
    // original output.
    explicit OutputCapture(int descriptor)
        : descriptor_(descriptor)
        , file_(std::tmpfile())
        , saved_(::dup(descriptor)) {
        if (file_ == nullptr || saved_ < 0) {
            throw std::runtime_error("cannot capture descriptor " + std::to_string(descriptor));
        }
        // Text still buffered from before the capture has to go to the real output; flushed later,
        // it would land in the temporary file and look like output of the code under test.
        std::fflush(nullptr);
        ::dup2(::fileno(file_), descriptor_);
    }
    // A copy would restore and close the same descriptor and file a second time.
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture() {
        Restore();
        std::fclose(file_);
    }

    // Restores the descriptor and returns everything written to it meanwhile.
    std::string Finish() {
        // Restoring comes first because its flush pushes the last buffered output into the file.
        // Reading also needs the rewind, since the redirected descriptor shares its file position
        // with file_, which stands at the end after writing.
        Restore();
        std::string text;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

private:
    void Restore() {
        // A saved_ of -1 marks the descriptor as restored already, so the destructor does nothing
        // more here after Finish has run.
        if (saved_ >= 0) {
            // Must precede dup2: buffered text goes wherever the descriptor points at the time of
            // the flush.
            std::fflush(nullptr);
            ::dup2(saved_, descriptor_);
            ::close(saved_);
            saved_ = -1;
        }
    }

    int descriptor_;
    std::FILE* file_;
    int saved_;
};

// A final newline adds no extra line, while an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const MaskCase& maskCase, std::ostream* out) {
    *out << maskCase.name;
}

class MaskSecretsTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, MasksOnlySecretValues) {
    EXPECT_EQ(MaskSecrets(GetParam().text), GetParam().masked);
}

// The kept rows matter as much as the masked ones. A numeric "code" stays while a string one is
// masked, and names such as "my_code" or "zipcode" must not match by their ending. In
// grant_type=refresh_token the secret's name is itself a value, so it stays, and only the text
// after refresh_token= is replaced.
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskSecretsTest,
    testing::Values(
        MaskCase{
            "TokenAnswerJson",
            R"({"access_token": "ya29.a0Af", "expires_in": 3599, "refresh_token": "1//0gX", "token_type": "Bearer"})",
            R"({"access_token": "***", "expires_in": 3599, "refresh_token": "***", "token_type": "Bearer"})"},
        MaskCase{"JsonWithoutSpaces", R"({"client_secret":"GOCSPX-s3cr3t","client_id":"id.apps"})",
                 R"({"client_secret":"***","client_id":"id.apps"})"},
        MaskCase{"JsonSpacesAroundColon", R"({"refreshcode" :  "1//0gX"})", R"({"refreshcode" :  "***"})"},
        MaskCase{"CalendarSettingsMessage", R"({"refreshcode":"1//0gX","clientid":"id.apps","clientsecret":"s3"})",
                 R"({"refreshcode":"***","clientid":"id.apps","clientsecret":"***"})"},
        MaskCase{"JsonEscapedQuoteInValue", R"({"code": "a\"b\\", "state": "s"})", R"({"code": "***", "state": "s"})"},
        MaskCase{"JsonNumericCodeKept", R"({"error": {"code": 401, "message": "Invalid Credentials"}})",
                 R"({"error": {"code": 401, "message": "Invalid Credentials"}})"},
        MaskCase{"JsonSimilarNamesKept", R"({"codes": "x", "id_token": "y", "my_code": "z"})",
                 R"({"codes": "x", "id_token": "y", "my_code": "z"})"},
        MaskCase{"JsonEmptyValueKept", R"({"code": ""})", R"({"code": ""})"},
        MaskCase{"JsonUnterminatedValue", R"({"access_token": "ya29.a0\)", R"({"access_token": "***)"},
        MaskCase{"RefreshForm", "grant_type=refresh_token&refresh_token=1//0gX&client_id=id.apps&client_secret=s3",
                 "grant_type=refresh_token&refresh_token=***&client_id=id.apps&client_secret=***"},
        MaskCase{"CodeExchangeForm", "code=4/0Ab-x&code_verifier=v3r&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080",
                 "code=***&code_verifier=***&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080"},
        MaskCase{"QueryInRequestLine", "GET /?state=s1&code=4/0Ab&scope=calendar HTTP/1.1",
                 "GET /?state=s1&code=***&scope=calendar HTTP/1.1"},
        MaskCase{"FormInsideJsonString", R"({"body": "refresh_token=1//0gX&x=1"})",
                 R"({"body": "refresh_token=***&x=1"})"},
        MaskCase{"FormSimilarNamesKept", "response_type=code&authorization_code=x&zipcode=1",
                 "response_type=code&authorization_code=x&zipcode=1"},
        MaskCase{"BearerHeader", "Authorization: Bearer ya29.a0Af-x_y", "Authorization: Bearer ***"},
        MaskCase{"BearerAmongHeaderLines", "authorization: bearer ya29.a0\r\nAccept: */*",
                 "authorization: bearer ***\r\nAccept: */*"},
        MaskCase{"BearerWithoutValueKept", "token type Bearer", "token type Bearer"},
        MaskCase{"PlainTextKept", "Start Load Event: primary", "Start Load Event: primary"}, MaskCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

TEST(ReleaseLogTest, WritesNothingAnywhere) {
    OutputCapture error(STDERR_FILENO);
    OutputCapture output(STDOUT_FILENO);
    ReleaseLog log;
    LogCustom& base = log;
    // Covers an empty text, a plain one and one with a secret; silence is expected at each level
    // for all three.
    for (const std::string text : {"", "Start Load Event: primary", "refresh_token=1//0gX"}) {
        base.Info(text);
        base.Warning(text);
        base.Error(text);
        base.Debug(text);
    }
    EXPECT_EQ(error.Finish(), "");
    EXPECT_EQ(output.Finish(), "");
}

TEST(DevelopmentLogTest, WritesTimeStampedLinesInLocalTime) {
    DevelopmentLog log;
    OutputCapture error(STDERR_FILENO);
    // time() reads a coarser clock than the log's and may lag it, so both sides use the system clock.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Whole seconds on both sides make the bounds fair: a line stamped 10:00:05.730 is read back
    // as 10:00:05, which is not below a before of 10:00:05.
    const std::time_t before = now();
    log.Info("Done");
    log.Warning("");
    log.Error("primary: Invalid Credentials");
    log.Debug("Plugin Create");
    const std::time_t after = now();
    const std::vector<std::string> lines = SplitLines(error.Finish());

    const std::vector<std::string> expected = {"INFO Done", "WARNING ", "ERROR primary: Invalid Credentials",
                                               "DEBUG Plugin Create"};
    // Fatal on a mismatch, because the loop below indexes expected by the line number.
    ASSERT_EQ(lines.size(), expected.size());
    // Group 1 is the stamp without its milliseconds, group 2 the level and the text.
    const std::regex format(R"((\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\.\d{3} (.*))");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, format)) << lines[i];
        EXPECT_EQ(match[2].str(), expected[i]);
        // Read back as local time (the tests run in Europe/Berlin, so a UTC stamp is an hour or two off).
        std::tm stamp{};
        std::istringstream(match[1].str()) >> std::get_time(&stamp, "%Y-%m-%d %H:%M:%S");
        // Lets mktime work out whether summer time applies. The zero from the initialiser would
        // mean standard time and put a summer stamp an hour too late.
        stamp.tm_isdst = -1;
        const std::time_t logged = std::mktime(&stamp);
        EXPECT_GE(logged, before) << lines[i];
        EXPECT_LE(logged, after) << lines[i];
    }
}

TEST(DevelopmentLogTest, MasksSecretsInWrittenLines) {
    DevelopmentLog log;
    OutputCapture error(STDERR_FILENO);
    log.Debug(R"(token answer {"access_token": "ya29.a0Af", "expires_in": 3599})");
    const std::string written = error.Finish();
    // Both checks are needed: a line that was never written would pass this one alone.
    EXPECT_EQ(written.find("ya29"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("access_token": "***")"), std::string::npos) << written;
}

TEST(DevelopmentLogTest, LinesFromSeveralThreadsStayWhole) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    const std::string text(300, 'x');
    DevelopmentLog log;
    OutputCapture error(STDERR_FILENO);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, &text] {
            for (int i = 0; i < kLinesEach; ++i) {
                log.Info(text);
            }
        });
    }
    // The threads must be done before Finish, or late lines would miss the capture and go to the
    // real output.
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = SplitLines(error.Finish());
    // 4 threads with 200 lines each make 800; a torn or merged line changes this count or fails
    // the pattern below.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
    const std::regex whole(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} INFO x{300})");
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
}

// Overrides Error alone, so the other levels keep what the base class does with them.
class RecordingLog : public LogCustom {
public:
    void Error(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

TEST(GetLogTest, ReplaceLogSwapsTheSingleObject) {
    LogCustom* const original = &GetLog();
    EXPECT_EQ(&GetLog(), original);

    auto recorder = std::make_unique<RecordingLog>();
    // Ownership moves into ReplaceLog, so this plain pointer is kept to inspect the recorder while
    // it is installed.
    RecordingLog* const recording = recorder.get();
    std::unique_ptr<LogCustom> previous = ReplaceLog(std::move(recorder));
    EXPECT_EQ(previous.get(), original);
    EXPECT_EQ(&GetLog(), recording);
    GetLog().Error("primary: Invalid Credentials");
    EXPECT_EQ(recording->errors, std::vector<std::string>{"primary: Invalid Credentials"});

    // Puts the original back for the tests that follow. The recorder comes back in replaced and is
    // destroyed with it.
    std::unique_ptr<LogCustom> replaced = ReplaceLog(std::move(previous));
    EXPECT_EQ(replaced.get(), recording);
    EXPECT_EQ(&GetLog(), original);
}

TEST(GetLogTest, ReplaceLogRefusesNoObject) {
    LogCustom* const original = &GetLog();
    EXPECT_THROW(ReplaceLog(nullptr), std::invalid_argument);
    // A refused replacement must leave the current log in place.
    EXPECT_EQ(&GetLog(), original);
}

} // namespace
} // namespace pellmara
