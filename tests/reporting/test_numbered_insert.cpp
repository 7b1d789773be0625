// The question after a numbering that kept failing is asked above the file
// manager, as often as the user wants to try again.

#include "data/access/dictionary.h"
#include "data/files/kvseguir.h"
#include "reporting/numbered_insert.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kv {
namespace {

using test::execSql;

TEST(NumberedInsert, AFailedNumberingIsAskedAboutUntilTheUserStops)
{
    test::TempFolder dir;
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, dir.path());
    FileManager& seguir = dict.kvseguir.access;
    ASSERT_TRUE(seguir.open());
    // Another program takes every number just before it is given.
    execSql(seguir.path(),
        "CREATE TRIGGER taken BEFORE INSERT ON KVSEGUIR_CLAVE_PRIMARIA "
        "BEGIN INSERT INTO KVSEGUIR_CLAVE_PRIMARIA(sort, pos) VALUES (NEW.sort, 0); END");

    Record row(seguir.def());
    EXPECT_EQ(seguir.insert(row), Status::Error);
    EXPECT_TRUE(seguir.numberingFailed());
    EXPECT_TRUE(rec.presenter.messages.empty()); // the file manager asks nothing

    rec.presenter.answers = {Answer::Yes, Answer::No};
    EXPECT_EQ(insertAskingToRenumber(seguir, row), Status::Error);
    EXPECT_EQ(rec.presenter.titles(),
        (std::vector<QString> {
            QStringLiteral("Auto Increment Error"), QStringLiteral("Auto Increment Error")}));
    EXPECT_EQ(seguir.recordCount(), 0);

    execSql(seguir.path(), "DROP TRIGGER taken");
    rec.presenter.clear();
    EXPECT_EQ(insertAskingToRenumber(seguir, row), Status::Ok);
    EXPECT_FALSE(seguir.numberingFailed());
    EXPECT_EQ(row.integer(KVG::NRO_REGISTRO), 1);
    EXPECT_TRUE(rec.presenter.messages.empty());
}

} // namespace
} // namespace kv
