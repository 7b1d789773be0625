// Where KVAPP starts: a folder given, the current folder holding the files,
// the kept answer, or the question; and the kept answer itself.

#include "setup/data_place.h"
#include "tests/server/test_server_cluster.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kv::setup {
namespace {

// Makes an empty file at path; it is used to place marker files that decide where a start goes.
void touch(const QString& path)
{
    QFile file(path);
    // A failed ASSERT here returns only from this helper, so the calling test keeps running after
    // recording the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The folders a start can see: the current one, a school's, and the
// user's configuration file.
class StartPlace : public ::testing::Test {
protected:
    // Each test gets two folders under a fresh temporary root: "here", which starts empty, and
    // "school", which holds KVMaterias.TPS.
    StartPlace()
    {
        QDir(root.path()).mkpath(QStringLiteral("here"));
        QDir(root.path()).mkpath(QStringLiteral("school"));
        touch(school() + QStringLiteral("/KVMaterias.TPS"));
    }
    QString here() const { return root.file(QStringLiteral("here")); }
    QString school() const { return root.file(QStringLiteral("school")); }
    // The config/kvapp folder is never made by the fixture, so keep() relies on saveChosenPlace to
    // create it.
    QString config() const { return root.file(QStringLiteral("config/kvapp/datos.ini")); }
    void keep(ChosenPlace place)
    {
        QString error;
        ASSERT_TRUE(saveChosenPlace(config(), place, &error)) << error.toStdString();
    }

    test::TempFolder root;
};

// One row of the start rule: what sits in the current folder, what was kept, and the options
// given, with the place expected.
struct Case {
    const char* name;
    const char* fileHere; // a file put in the current folder, or none
    std::optional<ChosenPlace::Kind> kept; // the kept answer: the school's folder, or a server
    bool folderGiven;
    bool chooseAgain;
    enum { Here, School, Given, Server, Ask } expected;
};

// The rows show the rule's order. A given folder beats everything, even --elegir-datos.
// --elegir-datos then asks even when files are here. KVSEGUIR.TPS or KVAPP.INI in the current
// folder beats any kept answer. Unrelated files such as notas.csv count as nothing. With nothing
// else, the kept answer decides, and with no kept answer the start asks.
const Case kCases[] = {
    {"NothingKeptAsks", nullptr, {}, false, false, Case::Ask},
    {"KeptFolderIsUsed", nullptr, ChosenPlace::Kind::Folder, false, false, Case::School},
    {"KeptServerIsUsed", nullptr, ChosenPlace::Kind::Server, false, false, Case::Server},
    {"AFolderWithADataFileIsUsedAsToday", "KVSEGUIR.TPS", ChosenPlace::Kind::Folder, false, false,
        Case::Here},
    {"AFolderWithKvappIniIsUsedAsToday", "KVAPP.INI", ChosenPlace::Kind::Server, false, false, Case::Here},
    {"OtherFilesHereDoNotCount", "notas.csv", ChosenPlace::Kind::Folder, false, false, Case::School},
    {"AGivenFolderWinsOverAll", "KVAPP.INI", ChosenPlace::Kind::Folder, true, true, Case::Given},
    {"ElegirDatosAsksEvenInAFolderWithFiles", "KVAPP.INI", ChosenPlace::Kind::Folder, false, true, Case::Ask},
};

class StartRule : public StartPlace, public ::testing::WithParamInterface<Case> { };

TEST_P(StartRule, ChoosesThePlace)
{
    const Case& c = GetParam();
    if (c.fileHere) {
        touch(QDir(here()).filePath(QString::fromLatin1(c.fileHere)));
    }
    // A server with no password, so a kept server is used rather than refused.
    const QString server = QStringLiteral("host=servidor dbname=kvapp user=docentes");
    if (c.kept) {
        keep({*c.kept, *c.kept == ChosenPlace::Kind::Server ? server : school()});
    }
    StartOptions options;
    options.chooseAgain = c.chooseAgain;
    // The given folder is never created; the AGivenFolderWinsOverAll row still expects it to be
    // chosen.
    const QString given = root.file(QStringLiteral("given"));
    if (c.folderGiven) {
        options.folder = given;
    }
    const StartDecision decision = decideStart(options, here(), config());
    EXPECT_EQ(decision.ask, c.expected == Case::Ask);
    if (c.expected == Case::Ask) {
        EXPECT_FALSE(decision.place.has_value());
        // --elegir-datos offers the kept answer again.
        EXPECT_EQ(decision.offered.has_value(), c.kept.has_value());
        return;
    }
    ASSERT_TRUE(decision.place.has_value());
    // A server start still gets a folder: the folder that holds datos.ini, config/kvapp under the
    // root.
    const QString expectedFolder = c.expected == Case::Here ? here()
        : c.expected == Case::School                        ? school()
        : c.expected == Case::Given                         ? given
                                    : QDir(root.file(QStringLiteral("config/kvapp"))).absolutePath();
    // Both sides are made absolute so that relative or differently spelled paths to the same
    // folder compare equal.
    EXPECT_EQ(QDir(decision.place->folder).absolutePath(), QDir(expectedFolder).absolutePath());
    EXPECT_EQ(decision.place->server, c.expected == Case::Server ? server : QString());
    // None of these rows keeps a password, so no decision that uses a place should carry a
    // refusal.
    EXPECT_TRUE(decision.place->refusal.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Starts, StartRule, ::testing::ValuesIn(kCases),
    [](const auto& row) { return std::string(row.param.name); });

// The kept folder usb/escuela is never created, like a removed drive.
TEST_F(StartPlace, AKeptFolderThatIsGoneIsAskedForAgainWithANote)
{
    keep({ChosenPlace::Kind::Folder, root.file(QStringLiteral("usb/escuela"))});
    const StartDecision decision = decideStart({}, here(), config());
    EXPECT_TRUE(decision.ask);
    ASSERT_TRUE(decision.offered.has_value());
    // The gone folder is still offered, and the note names it so the person sees what went
    // missing.
    EXPECT_EQ(decision.offered->where, root.file(QStringLiteral("usb/escuela")));
    EXPECT_TRUE(decision.note.contains(QStringLiteral("usb/escuela"))) << decision.note.toStdString();
}

TEST_F(StartPlace, AKeptServerWithAPasswordIsRefusedNotUsed)
{
    // A password in the kept connection makes the place come back with a refusal instead of being
    // used.
    keep({ChosenPlace::Kind::Server, QStringLiteral("host=servidor dbname=kvapp password=secreto")});
    const StartDecision decision = decideStart({}, here(), config());
    ASSERT_TRUE(decision.place.has_value());
    EXPECT_FALSE(decision.place->refusal.isEmpty());
    // The refusal points at datos.ini, the file where the password was kept.
    EXPECT_TRUE(decision.place->refusal.contains(QStringLiteral("datos.ini")));
}

// Each keep overwrites the whole answer, so a folder saved after a server leaves no server behind.
TEST_F(StartPlace, TheAnswerKeptLastReplacesTheOtherKind)
{
    keep({ChosenPlace::Kind::Server, QStringLiteral("service=kvapp")});
    keep({ChosenPlace::Kind::Folder, school()});
    EXPECT_EQ(loadChosenPlace(config()), (ChosenPlace {ChosenPlace::Kind::Folder, school()}));
    // A connection string's own '=' and quotes survive the file.
    const QString conninfo = QStringLiteral("host=servidor dbname=kvapp options='-c search_path=escuela'");
    keep({ChosenPlace::Kind::Server, conninfo});
    EXPECT_EQ(loadChosenPlace(config()), (ChosenPlace {ChosenPlace::Kind::Server, conninfo}));
}

TEST_F(StartPlace, TheServerTestTakesAServerThatAnswersOnly)
{
    // The connection string of the running test cluster; an empty one means no cluster is
    // available.
    const QString answering = test::testServer();
    ASSERT_FALSE(answering.isEmpty()) << "no test cluster";
    // An empty string from testServer means the connection worked; any other text is the reason it
    // failed.
    EXPECT_EQ(testServer(answering), QString());
    // The same server, a database it does not have.
    const QString wrongDatabase = testServer(answering + QStringLiteral(" dbname=no_such_school"));
    EXPECT_TRUE(wrongDatabase.contains(QStringLiteral("no_such_school"))) << wrongDatabase.toStdString();
    // Nothing listens on this socket folder: the connection fails at once.
    const QString missing = testServer(QStringLiteral("host=%1 port=1 dbname=kvapp").arg(here()));
    EXPECT_FALSE(missing.isEmpty());
    // A password is refused before any connection.
    const QString password = testServer(QStringLiteral("host=servidor dbname=kvapp password=x"));
    // The refusal mentions .pgpass, so the person is told where a password belongs.
    EXPECT_TRUE(password.contains(QStringLiteral(".pgpass"))) << password.toStdString();
}

} // namespace
} // namespace kv::setup
