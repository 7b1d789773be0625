// Record buffers: exact byte layout and the typed accessors.

#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/record/cp1252.h"
#include "data/record/record.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// A fresh record is already laid out in full: text fields are filled with spaces, while numbers,
// dates and the start of the buffer are zero bytes.
TEST(Record, NewBufferIsBlankTextsAndZeroNumbers)
{
    Record r(kvmateriasFile());
    // 523 is the whole KVMATERIAS record size; the offsets checked in the next test (4, 515, 519)
    // all fall inside it.
    ASSERT_EQ(r.bytes().size(), 523);
    EXPECT_EQ(r.rawText(KVM::MATERIA), QByteArray(60, ' '));
    EXPECT_EQ(r.bytes().mid(0, 4), QByteArray(4, '\0'));
    // An all-zero date reads back as a null Date rather than as a real day.
    EXPECT_TRUE(r.date(KVM::KVP_FECHANAC).isNull());
    EXPECT_EQ(r.memo(0), QString());
}

TEST(Record, IntegersAndDatesAreLittleEndianAtTheirOffsets)
{
    Record r(kvmateriasFile());
    // Every byte of 0x01020304 is different, so the expected bytes 04 03 02 01 at offset 515 show
    // the least significant byte first.
    r.setInteger(KVM::DNI_DOCENTE, 0x01020304);
    // NRO_ORDEN is two bytes at offset 4; -2 is 0xFFFE in two's complement and is stored as FE FF.
    r.setInteger(KVM::NRO_ORDEN, -2);
    // The date is stored as a day byte, a month byte and a little-endian 16-bit year: 31 is 0x1F,
    // 12 is 0x0C, and 1975 is 0x07B7, written as B7 07.
    r.setDate(KVM::KVP_FECHANAC, {31, 12, 1975});
    EXPECT_EQ(r.bytes().mid(515, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(r.bytes().mid(4, 2), QByteArray("\xFE\xFF", 2));
    EXPECT_EQ(r.bytes().mid(519, 4), QByteArray("\x1F\x0C\xB7\x07", 4));
    // Reading sign-extends the two bytes, so the value comes back as -2, not 65534.
    EXPECT_EQ(r.integer(KVM::NRO_ORDEN), -2);
    EXPECT_EQ(r.date(KVM::KVP_FECHANAC), (Date {31, 12, 1975}));
}

TEST(Record, PackedDecimalsHoldTheirFullRange)
{
    struct Case {
        int field;
        std::int64_t hundredths;
        bool fits;
    };
    // KVM:HORAS has 3 bytes (5 digits), KVL:ETAPA1 and KVL:PRONOSTICO2 4 bytes (7 digits).
    const Case cases[] = {
        {KVM::HORAS, 99999, true},
        {KVM::HORAS, -99999, true},
        {KVM::HORAS, 100000, false},
        {KVM::HORAS, 1, true},
        {KVM::HORAS, -1, true},
        {KVM::HORAS, 0, true},
    };
    Record m(kvmateriasFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        // The field is first set to 12345 so that a refused write can be seen to leave the old
        // value in place.
        m.setDecimal(c.field, 12345);
        // setDecimal returns false when the value needs more digits than the field holds; 100000
        // has 6 digits, one more than HORAS allows.
        EXPECT_EQ(m.setDecimal(c.field, c.hundredths), c.fits);
        EXPECT_EQ(m.decimal(c.field), c.fits ? c.hundredths : 12345);
    }
    Record l(kvlibretaFile());
    for (std::int64_t v : {9999999LL, -9999999LL, 750LL, -1234567LL}) {
        ASSERT_TRUE(l.setDecimal(KVL::PRONOSTICO2, v));
        EXPECT_EQ(l.decimal(KVL::PRONOSTICO2), v);
    }
    // 10000000 has 8 digits, one more than a 4-byte field holds.
    EXPECT_FALSE(l.setDecimal(KVL::ETAPA1, 10000000));
    // Zero is all zero bytes, like a fresh record.
    l.setDecimal(KVL::ETAPA1, 0);
    // ETAPA1 takes the four bytes from offset 120.
    EXPECT_EQ(l.bytes().mid(120, 4), QByteArray(4, '\0'));
}

TEST(Record, TextsAreWindows1252PaddedWithSpaces)
{
    Record r(kvseguirFile());
    // Characters of Windows-1252 without a Latin-1 twin, and Spanish letters.
    const QString name = QStringLiteral("Peña Ñandú “€” Œuvre š™");
    // Each character has a Windows-1252 byte and the name is shorter than 60, so the write is
    // accepted.
    ASSERT_TRUE(r.setText(KVG::ALUMNO, name));
    EXPECT_EQ(r.text(KVG::ALUMNO), name);
    const QByteArray raw = r.rawText(KVG::ALUMNO);
    EXPECT_EQ(raw.size(), 60);
    // ñ becomes the single byte 0xF1, so "Peña" takes exactly four bytes.
    EXPECT_EQ(raw.left(4),
        QByteArray("Pe\xF1"
                   "a"));
    // Each character becomes one byte, so the index of € in the string is also its byte offset; €
    // is stored as 0x80.
    EXPECT_EQ(raw.at(name.indexOf(QChar(0x20AC))), '\x80');
    EXPECT_TRUE(raw.endsWith("   "));
}

TEST(Record, OverlongOrForeignValuesAreRefusedNotCut)
{
    Record r(kvseguirFile());
    ASSERT_TRUE(r.setText(KVG::LOGRADO, QStringLiteral("X")));
    // An 11-character value is refused whole rather than cut to fit.
    EXPECT_FALSE(r.setText(KVG::LOGRADO, QStringLiteral("12345678901")));
    // These characters have no Windows-1252 byte, so the value is refused.
    EXPECT_FALSE(r.setText(KVG::LOGRADO, QStringLiteral("日本")));
    // After both refusals, the value stored earlier is unchanged.
    EXPECT_EQ(r.text(KVG::LOGRADO), QStringLiteral("X"));
    // Trailing spaces are padding, so they never make a value too long.
    EXPECT_TRUE(r.setText(KVG::LOGRADO, QStringLiteral("-          ")));

    // OBSPPI holds at most 1000 characters: 1001 is refused and exactly 1000 is accepted.
    EXPECT_FALSE(r.setMemo(KVG::OBSPPI, QString(1001, QLatin1Char('a'))));
    EXPECT_TRUE(r.setMemo(KVG::OBSPPI, QString(1000, QLatin1Char('a'))));
    // Where the program cuts on purpose, it keeps the first characters.
    r.setMemoCut(KVG::OBSPPI, QString(1200, QLatin1Char('b')));
    EXPECT_EQ(r.memo(KVG::OBSPPI), QString(1000, QLatin1Char('b')));
    r.setTextCut(KVG::OPERADOR, QStringLiteral("GONZÁLEZ FERNÁNDEZ, MARÍA"));
    EXPECT_EQ(r.text(KVG::OPERADOR), QStringLiteral("GONZÁLEZ FERNÁNDEZ,"));
}

TEST(Cp1252, EveryByteRoundTripsAndCapitalsFold)
{
    // Every one of the 256 bytes must map to a character and back, and must also survive a trip
    // through UTF-8.
    for (int b = 0; b < 256; ++b) {
        const char16_t u = cp1252::toUnicode(static_cast<unsigned char>(b));
        ASSERT_EQ(cp1252::fromUnicode(u), static_cast<unsigned char>(b)) << b;
        std::string utf8;
        const char c = static_cast<char>(b);
        cp1252::toUtf8(&c, 1, utf8, false);
        ASSERT_EQ(cp1252::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), QByteArray(1, c)) << b;
    }
    EXPECT_EQ(cp1252::toUpper(0xF1), 0xD1); // ñ
    EXPECT_EQ(cp1252::toUpper(0xE1), 0xC1); // á
    EXPECT_EQ(cp1252::toUpper(0x9C), 0x8C); // œ
    // The capital of ÿ is Ÿ at 0x9F, which lies outside the Latin-1 range.
    EXPECT_EQ(cp1252::toUpper(0xFF), 0x9F); // ÿ
    EXPECT_EQ(cp1252::toUpper(0xF7), 0xF7); // ÷ is not a letter
    EXPECT_EQ(cp1252::toUpper(0xDF), 0xDF); // ß has no single capital
}

} // namespace
} // namespace kv
