// Records built by field label: each kind of value reaches its field, and
// what does not fit is refused with a text that names it.

#include "data/access/record_builder.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// The kind of field is chosen by the C++ type of each value: an integer, a text, Hundredths, a
// Date, CutText, or a plain string for the OBJETIVO memo.
TEST(RecordBuilder, EachKindOfValueReachesItsField)
{
    Record m(kvmateriasFile());
    // An empty QString means every setting was stored.
    ASSERT_EQ(fillRecord(m,
                  {{"KVM:NRO_REGISTRO", 101}, {"KVM:CURSO", -4}, {"KVM:MATERIA", u"Matemática"},
                      {"KVM:HORAS", Hundredths {250}}, {"KVM:KVP_FECHANAC", Date {14, 3, 1968}},
                      {"KVM:DIVISION", CutText {QStringLiteral("ABCDEFG")}}, {"KVM:OBJETIVO", "Leer"}}),
        QString());
    EXPECT_EQ(m.integer(KVM::NRO_REGISTRO), 101);
    // CURSO keeps its sign; the refusal cases below show that it holds -32768 to 32767.
    EXPECT_EQ(m.integer(KVM::CURSO), -4);
    EXPECT_EQ(m.text(KVM::MATERIA), QStringLiteral("Matemática"));
    // Hundredths {250} is stored as 250 hundredths, that is 2.50.
    EXPECT_EQ(m.decimal(KVM::HORAS), 250);
    EXPECT_EQ(m.date(KVM::KVP_FECHANAC).dayNumber(), (Date {14, 3, 1968}).dayNumber());
    EXPECT_EQ(m.text(KVM::DIVISION), QStringLiteral("ABCD")); // cut on purpose to its 4 characters
    EXPECT_EQ(m.memo(KVM::OBJETIVO), QStringLiteral("Leer"));

    // fillRecord starts from a cleared record; setFields keeps the rest.
    ASSERT_EQ(setFields(m, {{"KVM:CURSO", 5}}), QString());
    // setFields changed only CURSO, so NRO_REGISTRO still holds 101.
    EXPECT_EQ(m.integer(KVM::NRO_REGISTRO), 101);
    ASSERT_EQ(fillRecord(m, {{"KVM:CURSO", 5}}), QString());
    // fillRecord cleared the record first, so NRO_REGISTRO is back to 0.
    EXPECT_EQ(m.integer(KVM::NRO_REGISTRO), 0);
}

TEST(RecordBuilder, RefusesWhatDoesNotFitAndSaysWhy)
{
    // 61 characters is one more than the 60 bytes of MATERIA.
    const QString tooLong(61, u'a');
    // Each case is a single setting plus a fragment that the refusal text must contain; the match
    // uses contains, so a fragment may leave out the file name.
    const struct {
        FieldSetting setting;
        QString says;
    } cases[] = {
        {{"KVM:NADA", 1}, "KVMATERIAS has no field KVM:NADA"},
        {{"MATERIA", "x"}, "has no field MATERIA"}, // labels carry their prefix
        {{"KVM:MATERIA", tooLong}, "cannot be stored in KVM:MATERIA"},
        {{"KVM:MATERIA", u"Ω"}, "cannot be stored in KVM:MATERIA"}, // outside Windows-1252
        {{"KVM:MATERIA", 5}, "KVM:MATERIA takes a text"},
        {{"KVM:NRO_REGISTRO", "5"}, "KVM:NRO_REGISTRO takes a whole number"},
        {{"KVM:NRO_REGISTRO", std::int64_t {1} << 31}, "2147483648 does not fit KVM:NRO_REGISTRO"},
        {{"KVM:CURSO", 32768}, "32768 does not fit KVM:CURSO"},
        {{"KVM:CURSO", -32769}, "does not fit KVM:CURSO"},
        {{"KVM:HORAS", 3}, "KVM:HORAS takes a decimal"},
        {{"KVM:HORAS", Hundredths {100000}}, "does not fit KVM:HORAS"}, // 3 bytes hold 5 digits
        {{"KVM:KVP_FECHANAC", "14/03/1968"}, "KVM:KVP_FECHANAC takes a date"},
        {{"KVM:OBJETIVO", 7}, "KVM:OBJETIVO takes a text"},
        {{"KVM:OBJETIVO", QString(4001, u'a')}, "cannot be stored in KVM:OBJETIVO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        Record m(kvmateriasFile());
        // Only the setting of this case is passed, as a span of one.
        const QString refused = setFields(m, std::span(&c.setting, 1));
        EXPECT_TRUE(refused.contains(c.says)) << refused.toStdString();
        // A refused setting stores nothing: the record still compares equal to a fresh one.
        EXPECT_EQ(m, Record(kvmateriasFile())) << "nothing stored";
    }
}

TEST(RecordBuilder, ARefusedRecordIsNotAdded)
{
    test::TempFolder dir;
    test::RecordedErrors recorded;
    // The file lives in a temporary folder, and its errors are collected in recorded instead of
    // being shown.
    FileManager file(kvseguirFile(), recorded.errors, dir.path());

    const RecordOutcome refused
        = insertRecord(file, {{"KVG:NRO_LEGAJO", 12}, {"KVG:LOGRADO", "LOGRADO DEL TODO"}});
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("cannot be stored in KVG:LOGRADO")) << refused.error.toStdString();
    // The refusal happens before any write, so the file stays empty.
    EXPECT_EQ(file.recordCount(), 0);

    const RecordOutcome added = insertRecord(file, {{"KVG:NRO_LEGAJO", 12}, {"KVG:LOGRADO", "X"}});
    ASSERT_TRUE(added.ok()) << added.error.toStdString();
    EXPECT_EQ(file.recordCount(), 1);
    ASSERT_TRUE(added.added.has_value());
    // The insert numbers the record: it is the first in an empty file, so it gets 1.
    EXPECT_EQ(added.added->integer(KVG::NRO_REGISTRO), 1) << "numbered as any insert";
    // The earlier refusal came back only in the outcome; nothing was sent to the presenter.
    EXPECT_TRUE(recorded.presenter.messages.empty());
}

} // namespace
} // namespace kv
