// Waiting for a server that does not answer: a time limit when connecting,
// TCP keepalives, and an observer that hears about every long wait and can
// give up, whether the server never answers at all or stalls mid-session.

#include "data/server/connect_parameters.h"
#include "data/server/pg_connection.h"
#include "data/server/server_wait.h"
#include "test_server_cluster.h"
#include "tests/support/silent_listener.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <optional>

namespace kv::pg {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Stands in for the program's wait observer: each keepWaiting call counts in told and lets the
// given function decide whether to keep waiting, and each waitOver call counts in over, so the
// tests can check how often a long wait was reported and how often it ended.
class Observer final : public WaitObserver {
public:
    explicit Observer(std::function<bool(std::chrono::milliseconds)> decide)
        : decide_(std::move(decide))
    {
    }
    bool keepWaiting(std::chrono::milliseconds waited) override
    {
        ++told;
        return decide_(waited);
    }
    void waitOver() override { ++over; }
    int told = 0;
    int over = 0;

private:
    std::function<bool(std::chrono::milliseconds)> decide_;
};

// Sets an environment variable for as long as it lives.
class EnvironmentValue {
public:
    // A null value unsets the variable instead. Any earlier value is kept in before_ so the
    // destructor can restore it, or unset the variable if there was none. Only the name pointer is
    // stored, so the name must outlive this object.
    EnvironmentValue(const char* name, const char* value)
        : name_(name)
    {
        if (const char* before = std::getenv(name)) {
            before_ = before;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentValue()
    {
        if (before_) {
            setenv(name_, before_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> before_;
};

// The cases trace the precedence: a connect_timeout in the string wins over PGCONNECT_TIMEOUT (4
// beats 7), the environment wins over the default of 10, and an explicit 0 is reported as 0.
// Keepalives stay on unless the string turns them off.
TEST(ServerWait, TheConnectTimeoutIsTenSecondsUnlessTheStringOrTheEnvironmentSetsOne)
{
    test::SilentListener host;
    ASSERT_TRUE(host.listening());
    struct Case {
        const char* name;
        QString more;
        const char* environment;
        int seconds;
        bool keepalives;
    };
    const Case cases[] = {
        {"default", {}, nullptr, 10, true},
        {"the string's", QStringLiteral("connect_timeout=3"), nullptr, 3, true},
        {"the string's over the environment's", QStringLiteral("connect_timeout=4"), "7", 4, true},
        {"the environment's", {}, "7", 7, true},
        {"none at all", QStringLiteral("connect_timeout=0"), nullptr, 0, true},
        {"keepalives off", QStringLiteral("keepalives=0"), nullptr, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is scoped to one loop pass, so each case's environment value is undone before the
        // next case runs.
        EnvironmentValue timeout("PGCONNECT_TIMEOUT", c.environment);
        const ConnectParameters parameters(host.conninfo(c.more));
        // Started, not waited for: the resolved options are all this reads.
        std::unique_ptr<PGconn, decltype(&PQfinish)> conn(
            PQconnectStartParams(parameters.keywords(), parameters.values(), 1), &PQfinish);
        ASSERT_NE(PQstatus(conn.get()), CONNECTION_BAD) << PQerrorMessage(conn.get());
        // This is read from the options libpq resolved for the started connection, so it already
        // reflects the string and the environment.
        EXPECT_EQ(connectTimeout(conn.get()), c.seconds);
        bool keepalives = false;
        PQconninfoOption* options = PQconninfo(conn.get());
        // The option array ends at the entry whose keyword is null. It is freed with
        // PQconninfoFree below, which is needed on every pass.
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (o->val && std::string_view(o->keyword) == "keepalives") {
                keepalives = std::string_view(o->val) == "1";
            }
        }
        PQconninfoFree(options);
        EXPECT_EQ(keepalives, c.keepalives);
    }
}

// The limit is 1 second, taken from the string. A duration of at least 900ms shows that the limit
// was actually waited out. A duration under 8s shows that the default of 10 seconds was not used.
TEST(ServerWait, AServerThatNeverAnswersIsGivenUpAfterTheTimeout)
{
    test::SilentListener host;
    const auto start = Clock::now();
    Connection db(host.conninfo(QStringLiteral("connect_timeout=1")));
    const auto took = Clock::now() - start;

    EXPECT_FALSE(db.ok());
    EXPECT_EQ(db.errorText(), QStringLiteral("the server did not answer within 1 seconds (connect_timeout)"));
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 8s) << "the string's limit, not the default's";
    // A request on it says the same, without waiting again.
    EXPECT_EQ(db.exec("SELECT 1").errorText(), db.errorText());
}

// The observer says keep waiting until 300ms have passed. So it is asked several times, at least
// 3, before it gives up. It hears that the wait is over exactly once.
TEST(ServerWait, TheObserverHearsOfALongConnectAndCanGiveUp)
{
    test::SilentListener host;
    Observer giveUpSoon([](std::chrono::milliseconds waited) { return waited < 300ms; });
    WaitObserverInstalled installed(giveUpSoon);
    const auto start = Clock::now();
    Connection db(host.conninfo());

    EXPECT_FALSE(db.ok());
    EXPECT_EQ(db.errorText(), QStringLiteral("gave up waiting for the server"));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_GE(giveUpSoon.told, 3);
    EXPECT_EQ(giveUpSoon.over, 1);
}

// The test freezes the server process behind this connection so that a request stalls after the
// session has already worked.
TEST(ServerWait, ARequestToAStalledServerCanBeGivenUpAndNothingElseIsSentMeanwhile)
{
    ASSERT_FALSE(test::testServer().isEmpty()) << "the test cluster did not start";
    Connection db(test::testServer());
    ASSERT_TRUE(db.ok()) << db.errorText().toStdString();
    ASSERT_TRUE(db.exec("SELECT 1").ok());
    // A quick answer is not a wait the observer hears about.
    Observer patient([](std::chrono::milliseconds) { return true; });
    {
        WaitObserverInstalled installed(patient);
        ASSERT_TRUE(db.exec("SELECT 2").ok());
    }
    EXPECT_EQ(patient.over, 0);

    const int backend = db.backendPid();
    // SIGSTOP halts the backend until the SIGCONT below. It is sent only after the observer has
    // been installed and the request given up, so the process is not left stopped.
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    QString nested;
    Observer giveUp([&](std::chrono::milliseconds waited) {
        // What a window would start while it waits: refused, not sent.
        nested = db.exec("SELECT 3").errorText();
        return waited < 500ms;
    });
    Result stalled;
    {
        WaitObserverInstalled installed(giveUp);
        stalled = db.exec("SELECT pg_sleep(0)");
    }
    ::kill(backend, SIGCONT);

    EXPECT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.errorText(), QStringLiteral("gave up waiting for the server"));
    EXPECT_EQ(nested, QStringLiteral("the server is still answering an earlier request"));
    EXPECT_EQ(giveUp.over, 1);
    // Giving up leaves this connection unusable. Only reset makes a new working one.
    EXPECT_FALSE(db.ok());
    // Connecting again gives a working connection.
    EXPECT_TRUE(db.reset()) << db.errorText().toStdString();
    EXPECT_TRUE(db.exec("SELECT 4").ok());
}

} // namespace
} // namespace kv::pg
