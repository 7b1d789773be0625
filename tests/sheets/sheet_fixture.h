#pragma once

// A data folder for the sheet tests: grade-book and tracking rows of a few
// subjects, the subject the caller hands the sheet, and helpers to
// find what the pages print.

#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "sheets/page_model.h"
#include "sheets/sheet_definition.h"
#include "sheets/windows/sheet_output.h"
#include "shell/app_state.h"
#include "tests/support/test_support.h"

#include <QRectF>
#include <gtest/gtest.h>
#include <limits>

inline void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace kv::sheets::test {

struct Marks {
    QString logrado, pendiente, enProceso, ppi;
};

class SheetFixture : public ::testing::Test {
public:
    SheetFixture() { app.errors.setPresenter(&recorder); }

    void addGrade(std::int32_t subject, const QString& student, const QString& final1 = {},
        const QString& final2 = {}, const QString& annual = {},
        const QString& materias = QStringLiteral("Matemática"))
    {
        kv::test::addRecord(app.dict.kvlibreta.access,
            {{"KVL:NRO_REGISTRO", ++gradeNumber_}, {"KVL:COD_MATERIA", subject}, {"KVL:ALUMNO", student},
                {"KVL:MATERIAS", materias}, {"KVL:FINAL1", final1}, {"KVL:FINAL2", final2},
                {"KVL:FINALANUAL", annual}});
    }

    void addTracking(std::int32_t subject, const QString& student,
        const QString& content = QStringLiteral("Contenido"), const Marks& marks = {},
        const QString& learning = {}, const QString& observation = {})
    {
        kv::test::addRecord(app.dict.kvseguir.access,
            {{"KVG:COD_MATERIA", subject}, {"KVG:ALUMNO", student},
                {"KVG:MATERIAS", u"Prácticas del Lenguaje"}, {"KVG:CONTENIDO_PRIORIZADO", content},
                {"KVG:LOGRADO", marks.logrado}, {"KVG:PENDIENTE", marks.pendiente},
                {"KVG:ENPROCESO", marks.enProceso}, {"KVG:PPI", marks.ppi},
                {"KVG:APRENDIZAJE_TRABAJO", learning}, {"KVG:OBSPPI", observation}});
    }

    // The fields of the subject the caller hands the sheet.
    void setCallerSubject(const QString& teacher, const QString& cycle, int course, const QString& division,
        const QString& shift)
    {
        kv::test::fillBuffer(callerSubject_,
            {{"KVM:PROFESOR", teacher}, {"KVM:CICLO", cycle}, {"KVM:CURSO", course},
                {"KVM:DIVISION", division}, {"KVM:TURNO", shift}});
    }

    // The caller hands the sheet subject number `subject`.
    void selectSubject(const SheetDefinition&, std::int32_t subject) { selectedSubject_ = subject; }

    // The subject as the caller hands it.
    Record handedSubject() const
    {
        Record subject = callerSubject_;
        subject.setInteger(KVM::NRO_REGISTRO, selectedSubject_);
        return subject;
    }

    SheetDocument build(const SheetDefinition& sheet, std::int32_t subject)
    {
        selectSubject(sheet, subject);
        std::optional<SheetDocument> doc = buildSheet(sheet, app.dict, handedSubject());
        EXPECT_TRUE(doc.has_value());
        return doc ? std::move(*doc) : SheetDocument {};
    }

    kv::test::TempFolder dir;
    AppState app {dir.path()};
    kv::test::RecordingPresenter recorder;

private:
    std::int32_t gradeNumber_ = 0;
    Record callerSubject_ {kvmateriasFile()};
    std::int32_t selectedSubject_ = 0;
};

// The texts of a page that read `text`, in drawing order.
inline std::vector<const PageText*> textsReading(const Page& page, const QString& text)
{
    std::vector<const PageText*> out;
    for (const PageText* t : page.texts()) {
        if (t->text == text) {
            out.push_back(t);
        }
    }
    return out;
}

// The one text of a page that reads `text`, or null (with a failure).
inline const PageText* theText(const Page& page, const QString& text)
{
    const auto found = textsReading(page, text);
    EXPECT_EQ(found.size(), 1u) << "text " << text.toStdString();
    return found.size() == 1 ? found.front() : nullptr;
}

// The top of the one text of a page that reads `text`; NaN (with a failure)
// when there is none.
inline double topOf(const Page& page, const QString& text)
{
    const PageText* t = theText(page, text);
    return t ? t->box.top() : std::numeric_limits<double>::quiet_NaN();
}

inline bool hasBox(const Page& page, const QRectF& rect)
{
    for (const PageBox* b : page.boxes()) {
        if (b->rect == rect) {
            return true;
        }
    }
    return false;
}

inline bool hasLine(const Page& page, const QLineF& line)
{
    for (const PageLine* l : page.lines()) {
        if (l->line == line) {
            return true;
        }
    }
    return false;
}

// Keeps what the frame hands over instead of opening the preview.
struct RecordingOutput : SheetOutput {
    void show(AppState&, const SheetDocument& document) override { shown.push_back(document); }
    std::vector<SheetDocument> shown;
};

} // namespace kv::sheets::test
