// kvadmin sync: the synchronisation of one subject from the command line,
// and the refusal of a subject that does not exist.

#include "app/admin/admin_commands.h"
#include "data/access/dictionary.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "tests/support/admin_runner.h"
#include "tests/support/test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

using Outcome = test::AdminOutcome;

Outcome kvadmin(const test::TempFolder& dir, const QStringList& args)
{
    return test::runAdmin(dir.path(), args);
}

// Subject 7 of course 3 with one catalogue entry and three students; a
// tracking row of subject 9, whose catalogue is empty.
void fillSchool(const test::TempFolder& dir)
{
    test::RecordedErrors recorded;
    Dictionary dict(recorded.errors, dir.path());
    Record m(dict.kvmaterias.access.def());
    m.setInteger(KVM::NRO_REGISTRO, 7);
    m.setInteger(KVM::COD_CURSO, 3);
    m.setText(KVM::MATERIA, QStringLiteral("Matemática"));
    ASSERT_EQ(dict.kvmaterias.access.insert(m), Status::Ok);
    for (std::int32_t legajo : {11, 12, 13}) {
        Record a(dict.kvaluap.access.def());
        a.clear();
        a.setInteger(KVA::LEGAJO, legajo);
        a.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("ALUMNO %1").arg(legajo));
        a.setInteger(KVA::COD_CURSO, 3);
        ASSERT_EQ(dict.kvaluap.access.insert(a), Status::Ok);
    }
    Record e(dict.kvaprende.access.def());
    e.setInteger(KVAP::COD_MATERIA, 7);
    e.setText(KVAP::CONTENIDO_PRIORIZADO, QStringLiteral("Fracciones"));
    e.setMemo(KVAP::APRENDIZAJE_TRABAJO, QStringLiteral("Compara fracciones."));
    ASSERT_EQ(dict.kvaprende.access.insert(e), Status::Ok);
    Record g(dict.kvseguir.access.def());
    g.setInteger(KVG::NRO_LEGAJO, 11);
    g.setInteger(KVG::COD_MATERIA, 9);
    g.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Un contenido ya borrado"));
    ASSERT_EQ(dict.kvseguir.access.insert(g), Status::Ok);
    g.setInteger(KVG::NRO_REGISTRO, 2); // and one of the subject's own
    g.setInteger(KVG::COD_MATERIA, 7);
    g.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Otro contenido ya borrado"));
    ASSERT_EQ(dict.kvseguir.access.insert(g), Status::Ok);
}

std::vector<std::pair<std::int32_t, std::int32_t>> trackingRows(const test::TempFolder& dir)
{
    test::RecordedErrors recorded;
    Dictionary dict(recorded.errors, dir.path());
    std::vector<std::pair<std::int32_t, std::int32_t>> rows; // (subject, student)
    FileManager& seguir = dict.kvseguir.access;
    Record row(seguir.def());
    seguir.setRecordOrder();
    while (seguir.nextInRecordOrder(row) == Status::Ok) {
        rows.emplace_back(row.integer(KVG::COD_MATERIA), row.integer(KVG::NRO_LEGAJO));
    }
    return rows;
}

// The rows deleted are told apart: the subject's own, and those of other
// subjects whose entries are gone, which every run cleans up too.
TEST(AdminSync, CreatesAndDeletesRowsAndSaysHowMany)
{
    test::TempFolder dir;
    fillSchool(dir);

    const Outcome first = kvadmin(dir, {"sync", "7"});
    EXPECT_EQ(first.code, 0) << qPrintable(first.err);
    EXPECT_EQ(first.outText(),
        QStringLiteral("Subject 7 (Matemática): 3 tracking rows created, 1 deleted\n"
                       "Rows of other subjects whose catalogue entries are gone: 1 deleted\n"));
    using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(trackingRows(dir), (Rows {{7, 11}, {7, 12}, {7, 13}}));
    // Each row it added or deleted has its entry, the command named.
    const Outcome history = kvadmin(dir, {"history"});
    ASSERT_EQ(history.code, 0) << qPrintable(history.err);
    int added = 0;
    int deleted = 0;
    for (const QString& line : history.outText().split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("kvadmin sync 7"))) {
            added += line.contains(QLatin1String(",insert,")) ? 1 : 0;
            deleted += line.contains(QLatin1String(",delete,")) ? 1 : 0;
        }
    }
    EXPECT_EQ(added, 3);
    EXPECT_EQ(deleted, 2);

    const Outcome again = kvadmin(dir, {"sync", "7"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(
        again.outText(), QStringLiteral("Subject 7 (Matemática): 0 tracking rows created, 0 deleted\n"));
}

TEST(AdminSync, ASubjectThatDoesNotExistIsAnErrorAndChangesNothing)
{
    test::TempFolder dir;
    fillSchool(dir);
    const auto before = trackingRows(dir);
    // No subject 8; subject numbers of 0 are never found by number.
    for (const char* subject : {"8", "0"}) {
        SCOPED_TRACE(subject);
        const Outcome o = kvadmin(dir, {"sync", subject});
        EXPECT_EQ(o.code, 1);
        EXPECT_TRUE(o.err.contains(QStringLiteral("no subject with number %1").arg(subject)))
            << qPrintable(o.err);
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_EQ(trackingRows(dir), before); // the orphan row of subject 9 is still there
    }
}

TEST(AdminSync, NeedsOneSubjectNumber)
{
    test::TempFolder dir;
    for (const QStringList& args :
        {QStringList {"sync"}, QStringList {"sync", "siete"}, QStringList {"sync", "7", "8"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        EXPECT_EQ(kvadmin(dir, args).code, 2);
    }
}

} // namespace
