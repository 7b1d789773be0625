// Pages of a key: from either end, after or before a row seen earlier,
// within bounds, with ties in the key; the key's distinct values; and pages
// in record order. A folder
// and the server must give the same rows in the same order.

#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/files/kvaluap.h"
#include "tests/data/storage_under_test.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace kv {
namespace {

// Seeds KVALUAP with seven students, then keeps each row's record position and its anchor in
// CLAVE_ALFA so that cases can page from any row.
class StoreReads : public test::OnEitherStorage {
protected:
    void SetUp() override
    {
        // Name ties (in all but case) and accents: the key orders them as
        // ARIAS 2, ARIAS 6, NUÑEZ 7, ÑANDÚ 4, PEREZ 1, perez 3, PÉREZ 5.
        const std::pair<int, const char16_t*> students[] = {{1, u"PEREZ"}, {2, u"ARIAS"}, {3, u"perez"},
            {4, u"ÑANDÚ"}, {5, u"PÉREZ"}, {6, u"ARIAS"}, {7, u"NUÑEZ"}};
        for (const auto& [legajo, name] : students) {
            // Each row starts from a cleared record, so only the legajo and the name are set.
            Record b(dict.kvaluap.access.def());
            b.clear();
            b.setInteger(KVA::LEGAJO, legajo);
            ASSERT_TRUE(b.setText(KVA::APELLIDO_NOMBRE, QStringView(name)));
            ASSERT_EQ(dict.kvaluap.access.insert(b), Status::Ok);
            // The position right after the insert belongs to the new row; it is kept per legajo
            // for the record-order reads and the deletion.
            positions[legajo] = dict.kvaluap.access.position();
        }
        // A single full pass over the key records each row's KeyAnchor by legajo, and a page can
        // later continue from that anchor.
        KeyReader all(dict.kvaluap.access, KVA::CLAVE_ALFA);
        ASSERT_EQ(all.forEach([&](const KeyAnchor& row, const Record& r) {
            anchors[r.integer(KVA::LEGAJO)] = row;
            // Returning true tells the reader to keep going.
            return true;
        }),
            Status::Ok);
    }

    // Builds a throwaway record holding only the name and asks the key for its encoded value, so
    // bounds compare exactly as the key's sort values do; names that differ only in case give the
    // same value.
    QByteArray nameValue(const char16_t* name)
    {
        Record r(kvaluapFile());
        EXPECT_TRUE(r.setText(KVA::APELLIDO_NOMBRE, QStringView(name)));
        return KeyReader(dict.kvaluap.access, KVA::CLAVE_ALFA).valueOf(r);
    }

    test::RecordedErrors rec;
    // The Dictionary opens the files on whichever storage the fixture was given, and errors go to
    // rec.
    Dictionary dict {rec.errors, *storage};
    std::map<int, std::int64_t> positions;
    std::map<int, KeyAnchor> anchors;
};
// Each TEST_P of this fixture runs once per storage, so both must give the same rows in the same
// order.
KV_ON_EITHER_STORAGE(StoreReads);

TEST_P(StoreReads, PagesOfAKeyFromAnEndOrARowWithinBounds)
{
    struct Case {
        const char* what;
        Direction direction;
        int after; // the legajo of the row the page continues from, 0: from the end
        int limit;
        const char16_t* low; // names whose sort values bound the range, null: open
        const char16_t* high;
        std::vector<int> expected;
    };
    // The low bound is inclusive and the high bound exclusive: bounding by NUÑEZ and PÉREZ keeps
    // NUÑEZ and leaves PÉREZ 5 out. An anchor picks one row within a tie: continuing backward from
    // perez 3, the order ARIAS 2, ARIAS 6, NUÑEZ 7, ÑANDÚ 4, PEREZ 1, perez 3 gives 1 and then 4
    // with a limit of 2.
    const Case cases[] = {
        {"forward, all", Direction::Forward, 0, 10, nullptr, nullptr, {2, 6, 7, 4, 1, 3, 5}},
        {"backward, all", Direction::Backward, 0, 10, nullptr, nullptr, {5, 3, 1, 4, 7, 6, 2}},
        {"forward, a limit", Direction::Forward, 0, 3, nullptr, nullptr, {2, 6, 7}},
        {"backward, a limit", Direction::Backward, 0, 2, nullptr, nullptr, {5, 3}},
        {"after the first of a tie", Direction::Forward, 2, 2, nullptr, nullptr, {6, 7}},
        {"before the second of a tie", Direction::Backward, 6, 5, nullptr, nullptr, {2}},
        {"before a tie's last", Direction::Backward, 3, 2, nullptr, nullptr, {1, 4}},
        {"after the last", Direction::Forward, 5, 3, nullptr, nullptr, {}},
        {"before the first", Direction::Backward, 2, 3, nullptr, nullptr, {}},
        {"from a low bound", Direction::Forward, 0, 10, u"perez", nullptr, {1, 3, 5}},
        {"below a high bound", Direction::Forward, 0, 10, nullptr, u"PEREZ", {2, 6, 7, 4}},
        {"backward below a high bound", Direction::Backward, 0, 10, nullptr, u"PEREZ", {4, 7, 6, 2}},
        {"backward within both", Direction::Backward, 0, 10, u"NUÑEZ", u"PÉREZ", {3, 1, 4, 7}},
        {"after a row within both", Direction::Forward, 7, 1, u"NUÑEZ", u"PÉREZ", {4}},
        {"backward from a row within a low bound", Direction::Backward, 5, 10, u"PEREZ", nullptr, {3, 1}},
        {"an empty range", Direction::Forward, 0, 10, u"B", u"C", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyReader reader(dict.kvaluap.access, KVA::CLAVE_ALFA);
        // An empty QByteArray leaves that end of the range open.
        reader.setRange(c.low ? nameValue(c.low) : QByteArray(), c.high ? nameValue(c.high) : QByteArray());
        // Without an anchor, the page starts from the end that matches the direction.
        std::optional<KeyAnchor> anchor;
        if (c.after) {
            anchor = anchors.at(c.after);
        }
        std::vector<int> got;
        ASSERT_EQ(reader.read(c.direction, anchor, c.limit,
                      [&](const KeyAnchor&, const Record& r) {
                          got.push_back(r.integer(KVA::LEGAJO));
                          return true;
                      }),
            Status::Ok);
        EXPECT_EQ(got, c.expected);
    }
}

// The sink returns false once it holds two rows, so the page ends early with Status::Ok, short of
// its limit of 10.
TEST_P(StoreReads, ASinkThatStopsEndsThePage)
{
    KeyReader reader(dict.kvaluap.access, KVA::CLAVE_ALFA);
    std::vector<int> got;
    ASSERT_EQ(reader.read(Direction::Backward, std::nullopt, 10,
                  [&](const KeyAnchor&, const Record& r) {
                      got.push_back(r.integer(KVA::LEGAJO));
                      return got.size() < 2;
                  }),
        Status::Ok);
    // Read backward, the last two rows in the key are PÉREZ 5 and perez 3.
    EXPECT_EQ(got, (std::vector<int> {5, 3}));
}

TEST_P(StoreReads, DistinctValuesOfAKeyOncePerGroupWithinBounds)
{
    // Names equal but for case share a value; an accent makes another.
    const auto values = [&](std::initializer_list<const char16_t*> names) {
        std::vector<QByteArray> out;
        for (const char16_t* name : names) {
            out.push_back(nameValue(name));
        }
        return out;
    };
    struct Case {
        const char* what;
        const char16_t* low;
        const char16_t* high;
        std::vector<QByteArray> expected;
    };
    const Case cases[] = {
        {"all", nullptr, nullptr, values({u"ARIAS", u"NUÑEZ", u"ÑANDÚ", u"PEREZ", u"PÉREZ"})},
        {"from a low bound", u"perez", nullptr, values({u"PEREZ", u"PÉREZ"})},
        {"from a value between groups", u"O", nullptr, values({u"PEREZ", u"PÉREZ"})},
        {"below a high bound", nullptr, u"ÑANDÚ", values({u"ARIAS", u"NUÑEZ"})},
        {"within both", u"NUÑEZ", u"PÉREZ", values({u"NUÑEZ", u"ÑANDÚ", u"PEREZ"})},
        {"an empty range", u"B", u"C", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyReader reader(dict.kvaluap.access, KVA::CLAVE_ALFA);
        reader.setRange(c.low ? nameValue(c.low) : QByteArray(), c.high ? nameValue(c.high) : QByteArray());
        std::vector<QByteArray> got;
        // Each group is reported once: the two ARIAS rows, and PEREZ together with perez, each
        // give a single value.
        ASSERT_EQ(reader.forEachDistinctValue([&](const QByteArray& v) {
            got.push_back(v);
            return true;
        }),
            Status::Ok);
        EXPECT_EQ(got, c.expected);
    }

    // A sink that stops ends the read; a key that leaves every row out has no values.
    std::vector<QByteArray> firstTwo;
    // This time the sink stops after the second value, so the read ends there.
    ASSERT_EQ(KeyReader(dict.kvaluap.access, KVA::CLAVE_ALFA).forEachDistinctValue([&](const QByteArray& v) {
        firstTwo.push_back(v);
        return firstTwo.size() < 2;
    }),
        Status::Ok);
    EXPECT_EQ(firstTwo, values({u"ARIAS", u"NUÑEZ"}));
    int withoutDni = 0;
    // No row sets a DNI, and the key leaves out every such row.
    ASSERT_EQ(KeyReader(dict.kvaluap.access, KVA::CLAVE_DNI).forEachDistinctValue([&](const QByteArray&) {
        ++withoutDni;
        return true;
    }),
        Status::Ok);
    // A key with no rows yields no values but still returns Status::Ok.
    EXPECT_EQ(withoutDni, 0);
}

TEST_P(StoreReads, RecordOrderContinuesAfterAPositionAcrossDeletedRows)
{
    // Legajo 4 was the fourth row inserted, so it sits between 3 and 5 in record order.
    ASSERT_EQ(dict.kvaluap.access.deleteAt(positions.at(4)), Status::Ok);
    RecordOrderReader reader(dict.kvaluap.access);
    std::vector<int> got;
    // The read starts after the position of legajo 3, not at it, and takes 2 rows; it skips the
    // deleted 4 and returns 5 and 6, and each position passed to the sink matches the one saved at
    // insert.
    ASSERT_EQ(reader.read(positions.at(3), 2,
                  [&](std::int64_t position, const Record& r) {
                      EXPECT_EQ(position, positions.at(r.integer(KVA::LEGAJO)));
                      got.push_back(r.integer(KVA::LEGAJO));
                      return true;
                  }),
        Status::Ok);
    EXPECT_EQ(got, (std::vector<int> {5, 6}));
    // A key read no longer finds the deleted row either.
    std::vector<int> inKey;
    ASSERT_EQ(KeyReader(dict.kvaluap.access, KVA::CLAVE_ALFA).forEach([&](const KeyAnchor&, const Record& r) {
        inKey.push_back(r.integer(KVA::LEGAJO));
        return true;
    }),
        Status::Ok);
    // This is the full key order from SetUp without ÑANDÚ 4.
    EXPECT_EQ(inKey, (std::vector<int> {2, 6, 7, 1, 3, 5}));
}

} // namespace
} // namespace kv
