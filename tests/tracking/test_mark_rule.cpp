// The tracking list's marks: what is typed in one of LOGRADO, PENDIENTE,
// EN PROCESO and PPI is capitalised, and an "X" there puts "-" in the other three.

#include "data/files/kvseguir.h"
#include "tests/support/test_support.h"
#include "tracking/tracking_lists.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace kv {
namespace {

// LOGRADO, PENDIENTE, EN PROCESO, PPI as the row holds them.
using Marks = std::array<std::string, 4>;
constexpr int kMarkFields[] = {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI};

Marks marksOf(const Record& row)
{
    Marks marks;
    for (int i = 0; i < 4; ++i) {
        marks[i] = row.text(kMarkFields[i]).toStdString();
    }
    return marks;
}

TEST(TrackingMarks, AnXInOneMarkDashesTheOthers)
{
    // The list's columns 2 to 5 are the four marks, column 6 the observation.
    struct Case {
        int column;
        Marks before; // the row once the teacher's text is in the column typed
        Marks after;
    };
    const Case cases[] = {
        {2, {"X", "", "", ""}, {"X", "-", "-", "-"}},
        {3, {"", "X", "", ""}, {"-", "X", "-", "-"}},
        {4, {"", "", "X", ""}, {"-", "-", "X", "-"}},
        {5, {"", "", "", "X"}, {"-", "-", "-", "X"}},
        // A lower-case x counts, and is stored in capitals.
        {2, {"x", "", "", ""}, {"X", "-", "-", "-"}},
        // A new X takes over from the mark set before.
        {3, {"X", "X", "-", "-"}, {"-", "X", "-", "-"}},
        {5, {"X", "x", "", "X"}, {"-", "-", "-", "X"}},
        // Anything but a single X leaves the other marks as they are (in capitals).
        {2, {"-", "X", "", ""}, {"-", "X", "", ""}},
        {2, {"", "x", "", ""}, {"", "X", "", ""}},
        {4, {"X", "", "ok", ""}, {"X", "", "OK", ""}},
        {3, {"", "XX", "", "X"}, {"", "XX", "", "X"}},
        {3, {"", " X", "", "X"}, {"", " X", "", "X"}},
        // The observation column has no rule of its own.
        {6, {"X", "X", "", ""}, {"X", "X", "", ""}},
        {6, {"x", "", "", ""}, {"x", "", "", ""}},
    };
    const EditSettings editing = trackingEditing();
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "column " << c.column << ", before " << testing::PrintToString(c.before));
        Record row(kvseguirFile());
        const auto typed = [&](int i) { return QString::fromStdString(c.before[i]); };
        test::fillBuffer(row,
            {{"KVG:LOGRADO", typed(0)}, {"KVG:PENDIENTE", typed(1)}, {"KVG:ENPROCESO", typed(2)},
                {"KVG:PPI", typed(3)}, {"KVG:CONTENIDO_PRIORIZADO", "Lectura"}});
        editing.normalise(row, c.column);
        EXPECT_EQ(marksOf(row), c.after);
        EXPECT_EQ(row.text(KVG::CONTENIDO_PRIORIZADO), QStringLiteral("Lectura"));
    }
}

} // namespace
} // namespace kv
