/*
 * Checks INIMgr, which keeps window placements and a list of sectors in KVAPP.INI, and IniFile,
 * the reader and writer it relies on. update writes a placement into a section and fetch reads it
 * back as a RestoredPlacement whose fields are empty when not stored. init reads the sector list
 * from [__Dont_Touch_Me__] and kill writes it back. IniManagerTest gives each test a temporary
 * KVAPP.INI, with helpers that write or read its raw bytes and read one value through a fresh
 * IniFile, so checks see what is on disk rather than what INIMgr holds.
 */
#include "data/store/ini_file.h"
#include "shell/ini_manager.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kv {

// Readable failures; internal linkage, found by argument-dependent lookup.
static void PrintTo(const RestoredPlacement& p, std::ostream* os)
{
    // Fields that are not stored print as "none", so a failed comparison shows which values were
    // missing.
    const auto show
        = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{max=" << p.maximized << " min=" << p.minimized << " x=" << show(p.x) << " y=" << show(p.y)
        << " w=" << show(p.width) << " h=" << show(p.height) << "}";
}

namespace {

class IniManagerTest : public ::testing::Test {
protected:
    QString path() const { return folder_.file(QStringLiteral("KVAPP.INI")); }

    // An ASSERT failure here returns only from this helper, not from the test.
    void writeFile(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readFile() const
    {
        QFile file(path());
        // A missing file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reloads the file on each call, so every check sees what was last saved.
    std::optional<QString> stored(const QString& section, const QString& key) const
    {
        IniFile ini;
        ini.load(path());
        return ini.value(section, key);
    }

    test::TempFolder folder_;
};

const QString kMain = QStringLiteral("Main");

// Builds the expected RestoredPlacement; arguments left out stay empty, meaning not stored.
RestoredPlacement restored(bool maximized, bool minimized, std::optional<int> x = {},
    std::optional<int> y = {}, std::optional<int> width = {}, std::optional<int> height = {})
{
    return {maximized, minimized, x, y, width, height};
}
const QStringList kPlacementKeys = {"XPos", "YPos", "Width", "Height"};

TEST_F(IniManagerTest, MaximisedOrMinimisedWindowKeepsOnlyItsState)
{
    struct Case {
        const char* name;
        Placement placement;
        const char* maximize;
        const char* minimize;
    };
    // Either state is written as Yes/No, and all four placement keys are removed, including the
    // stale ones from the file.
    const Case cases[] = {
        {"maximised", {true, false, 10, 20, 300, 200}, "Yes", "No"},
        {"minimised", {false, true, 10, 20, 300, 200}, "No", "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("[Main]\nXPos=1\nYPos=2\nWidth=3\nHeight=4\n");
        INIMgr ini(path());
        ini.update(kMain, c.placement, true);

        EXPECT_EQ(stored(kMain, "Maximize"), QString::fromLatin1(c.maximize));
        EXPECT_EQ(stored(kMain, "Minimize"), QString::fromLatin1(c.minimize));
        for (const QString& key : kPlacementKeys)
            EXPECT_FALSE(stored(kMain, key)) << key.toStdString();
    }
}

TEST_F(IniManagerTest, NonResizableWindowNeverKeepsItsSize)
{
    // Not resizable: Width and Height already in the file are removed, not just left unchanged.
    writeFile("[Main]\nWidth=300\nHeight=200\n");
    INIMgr ini(path());
    ini.update(kMain, {false, false, 15, 25, 640, 480}, false);

    EXPECT_EQ(stored(kMain, "XPos"), QStringLiteral("15"));
    EXPECT_EQ(stored(kMain, "YPos"), QStringLiteral("25"));
    EXPECT_FALSE(stored(kMain, "Width"));
    EXPECT_FALSE(stored(kMain, "Height"));
}

TEST_F(IniManagerTest, NormalWindowPlacementRestores)
{
    INIMgr ini(path());
    ini.update(kMain, {false, false, -12, 34, 560, 270}, true);

    // With resizable false, fetch leaves the width and height empty even though they are stored.
    EXPECT_EQ(ini.fetch(kMain, true), restored(false, false, -12, 34, 560, 270));
    // A window that cannot be resized takes the position only.
    EXPECT_EQ(ini.fetch(kMain, false), restored(false, false, -12, 34));
}

TEST_F(IniManagerTest, FetchReadsStoredTextLikeTheProfileService)
{
    struct Case {
        const char* name;
        const char* section;
        std::optional<RestoredPlacement> expected;
    };
    // fetch finds nothing unless Maximize is exactly "Yes" or "No". Minimize reads as a number, so
    // "Yes" is 0 and "1" is minimised. Numbers take their leading digits ("abc" and an empty value
    // give 0, "12px" gives 12). Out-of-range values clamp: the high one to int max, while the low
    // one clamps to -2147483648, the no-value marker, and so reads as not stored. Section and key
    // names match in any case.
    const Case cases[] = {
        {"no file content", "", std::nullopt},
        {"no Maximize key", "[Main]\nXPos=5\n", std::nullopt},
        {"Maximize not exactly Yes/No", "[Main]\nMaximize=yes\nXPos=5\n", std::nullopt},
        {"Maximize other text", "[Main]\nMaximize=1\nXPos=5\n", std::nullopt},
        {"maximised, position deleted", "[Main]\nMaximize=Yes\nMinimize=No\n", restored(true, false)},
        {"Minimize Yes reads as 0", "[Main]\nMaximize=No\nMinimize=Yes\n", restored(false, false)},
        {"Minimize as a number", "[Main]\nMaximize=No\nMinimize=1\n", restored(false, true)},
        {"garbage numbers", "[Main]\nMaximize=No\nXPos=abc\nYPos=12px\nWidth= -7\nHeight=\n",
            restored(false, false, 0, 12, -7, 0)},
        {"out of range clamps", "[Main]\nMaximize=No\nXPos=99999999999\nYPos=-99999999999\n",
            restored(false, false, 2147483647, std::nullopt)},
        {"no-value marker", "[Main]\nMaximize=No\nXPos=-2147483648\nYPos=3\nWidth=-2147483648\nHeight=9\n",
            restored(false, false, std::nullopt, 3, std::nullopt, 9)},
        {"names in other case", "[MAIN]\nmaximize=No\nxpos=4\n", restored(false, false, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.section);
        INIMgr ini(path());
        EXPECT_EQ(ini.fetch(kMain, true), c.expected);
    }
}

TEST_F(IniManagerTest, SaveKeepsEverythingElseInPlace)
{
    // A hand-written file with CRLF endings, a comment, other sections, and the section named in
    // capitals.
    writeFile("; written by hand\r\n"
              "[Other]\r\n"
              "Colour=Blue\r\n"
              "\r\n"
              "[MAIN]\r\n"
              "Custom = kept as typed\r\n"
              "xpos=1\r\n"
              "Width=9\r\n"
              "\r\n"
              "[Last]\r\n"
              "A=1\r\n");
    INIMgr ini(path());
    ini.update(kMain, {false, false, 5, 6, 70, 80}, false);

    // The existing xpos line is updated in place under its own spelling, and Width is dropped
    // because the window is not resizable. The missing keys are added at the end of the section,
    // before its blank line. Everything else is kept byte for byte.
    EXPECT_EQ(readFile().toStdString(),
        "; written by hand\r\n"
        "[Other]\r\n"
        "Colour=Blue\r\n"
        "\r\n"
        "[MAIN]\r\n"
        "Custom = kept as typed\r\n"
        "xpos=5\r\n"
        "Maximize=No\r\n"
        "Minimize=No\r\n"
        "YPos=6\r\n"
        "\r\n"
        "[Last]\r\n"
        "A=1\r\n");
}

TEST_F(IniManagerTest, GarbageFileIsHarmlessAndKept)
{
    // The length is given, so the embedded NUL is kept.
    QByteArray junk("\x00\x01\xff\xfe=\x80[\n", 9);
    junk += "line without equals sign\n"
            "[Unclosed section\n"
            "=value without key\n"
            "[Main\n"
            "Maximize=Yes\n"
            "\xc3\xa9\xe9 ;;; \x1b\n";
    writeFile(junk);

    INIMgr ini(path());
    ini.init();
    // Nothing in the junk is a sector list.
    EXPECT_TRUE(ini.sectors().empty());
    // Keys under a header that is never closed belong to no section.
    EXPECT_FALSE(ini.fetch(kMain, true));

    // The new section is added after the junk, which stays at the start of the file unchanged.
    ini.update(kMain, {false, false, 1, 2, 3, 4}, true);
    EXPECT_EQ(ini.fetch(kMain, true), restored(false, false, 1, 2, 3, 4));
    EXPECT_TRUE(readFile().startsWith(junk)) << "the junk is written back byte for byte";
}

TEST_F(IniManagerTest, SectorListIsReadAtInitAndWrittenBackAtKill)
{
    // A count of 2 reads only entries 1 and 2, so Sectors_3 is ignored; an entry with two fields
    // gets an empty third one.
    writeFile("[__Dont_Touch_Me__]\n"
              "Sectors=2\n"
              "Sectors_1=Fam,Item,Type\n"
              "Sectors_2=a,b\n"
              "Sectors_3=beyond,the,count\n");
    INIMgr ini(path());
    ini.init();
    ASSERT_EQ(ini.sectors(), (std::vector<Sector> {{"Fam", "Item", "Type"}, {"a", "b", ""}}));

    // The file is replaced after init. kill writes into the file as it is then, keeping this
    // [Main], and clears the list held in memory.
    writeFile("[Main]\nMaximize=No\n"); // written meanwhile by someone else
    ini.kill();
    EXPECT_TRUE(ini.sectors().empty());
    EXPECT_EQ(stored("__Dont_Touch_Me__", "Sectors"), QStringLiteral("2"));
    EXPECT_EQ(stored("__Dont_Touch_Me__", "Sectors_1"), QStringLiteral("Fam,Item,Type"));
    // The empty third field is written back, hence the trailing comma.
    EXPECT_EQ(stored("__Dont_Touch_Me__", "Sectors_2"), QStringLiteral("a,b,"));
    EXPECT_EQ(stored(kMain, "Maximize"), QStringLiteral("No"));
}

TEST_F(IniManagerTest, EmptySectorListIsWrittenAsZero)
{
    // No file, an empty file and a count that is not a number all give no sectors, and kill writes
    // a count of 0.
    const char* const files[] = {nullptr, "", "[__Dont_Touch_Me__]\nSectors=none\n"};
    for (const char* content : files) {
        SCOPED_TRACE(content ? content : "no file");
        QFile::remove(path());
        if (content)
            writeFile(content);
        INIMgr ini(path());
        ini.init();
        EXPECT_TRUE(ini.sectors().empty());
        ini.kill();
        EXPECT_EQ(stored("__Dont_Touch_Me__", "Sectors"), QStringLiteral("0"));
    }
}

TEST_F(IniManagerTest, UnwritableFileIsNotAnError)
{
    // The folder does not exist: none of the calls reports an error, the folder is not created,
    // and fetch finds nothing.
    INIMgr ini(folder_.file(QStringLiteral("missing/KVAPP.INI")));
    ini.init();
    ini.update(kMain, {false, false, 1, 2, 3, 4}, true);
    ini.kill();
    EXPECT_FALSE(ini.fetch(kMain, true));
    EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("missing"))));
}

TEST_F(IniManagerTest, DamagedSectorCountStopsAtTheFirstMissingEntry)
{
    // Reading stops at the first missing entry, Sectors_2, so a huge count neither loops that many
    // times nor reaches Sectors_3.
    writeFile("[__Dont_Touch_Me__]\nSectors=2147483647\nSectors_1=x,y,z\nSectors_3=skipped,,\n");
    INIMgr ini(path());
    ini.init();
    EXPECT_EQ(ini.sectors(), (std::vector<Sector> {{"x", "y", "z"}}));
}

TEST(IniFileTest, NamesMatchInAnyCaseAndAFailedSaveChangesNothing)
{
    const test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("a.ini"));
    IniFile ini;
    ini.load(path); // missing: empty
    EXPECT_FALSE(ini.value("S", "k"));
    ini.setValue("S", "k", "1");
    ini.setValue("S", "dup", "x");
    // "s" and "K" match "S" and "k", so this replaces the value instead of adding a second
    // section; the file keeps the first spelling, [S] and k.
    ini.setValue("s", "K", "2");
    ASSERT_TRUE(ini.save(path));

    IniFile again;
    again.load(path);
    EXPECT_EQ(again.value("s", "k"), QStringLiteral("2"));
    again.remove("S", "DUP");
    EXPECT_FALSE(again.value("S", "dup"));
    // The failed save returns false. The removal was never saved anywhere, so the file below still
    // holds dup=x.
    EXPECT_FALSE(again.save(folder.file(QStringLiteral("no/such/dir.ini"))));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().replace("\r\n", "\n").toStdString(), "[S]\nk=2\ndup=x\n");
}

} // namespace
} // namespace kv
