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
    // The column typed in, by the field it shows.
    struct Case {
        const char* column;
        Marks before; // the row once the teacher's text is in the column typed
        Marks after;
    };
    const Case cases[] = {
        {"KVG:LOGRADO", {"X", "", "", ""}, {"X", "-", "-", "-"}},
        {"KVG:PENDIENTE", {"", "X", "", ""}, {"-", "X", "-", "-"}},
        {"KVG:ENPROCESO", {"", "", "X", ""}, {"-", "-", "X", "-"}},
        {"KVG:PPI", {"", "", "", "X"}, {"-", "-", "-", "X"}},
        // A lower-case x counts, and is stored in capitals.
        {"KVG:LOGRADO", {"x", "", "", ""}, {"X", "-", "-", "-"}},
        // A new X takes over from the mark set before.
        {"KVG:PENDIENTE", {"X", "X", "-", "-"}, {"-", "X", "-", "-"}},
        {"KVG:PPI", {"X", "x", "", "X"}, {"-", "-", "-", "X"}},
        // Anything but a single X leaves the other marks as they are (in capitals).
        {"KVG:LOGRADO", {"-", "X", "", ""}, {"-", "X", "", ""}},
        {"KVG:LOGRADO", {"", "x", "", ""}, {"", "X", "", ""}},
        {"KVG:ENPROCESO", {"X", "", "ok", ""}, {"X", "", "OK", ""}},
        {"KVG:PENDIENTE", {"", "XX", "", "X"}, {"", "XX", "", "X"}},
        {"KVG:PENDIENTE", {"", " X", "", "X"}, {"", " X", "", "X"}},
        // The observation column has no rule of its own.
        {"KVG:OBSPPI", {"X", "X", "", ""}, {"X", "X", "", ""}},
        {"KVG:OBSPPI", {"x", "", "", ""}, {"x", "", "", ""}},
    };
    const EditSettings editing = trackingEditing();
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "column " << c.column << ", before " << testing::PrintToString(c.before));
        const int column = columnOf(trackingListSetup(), c.column);
        ASSERT_GE(column, 0);
        Record row(kvseguirFile());
        const auto typed = [&](int i) { return QString::fromStdString(c.before[i]); };
        test::fillBuffer(row,
            {{"KVG:LOGRADO", typed(0)}, {"KVG:PENDIENTE", typed(1)}, {"KVG:ENPROCESO", typed(2)},
                {"KVG:PPI", typed(3)}, {"KVG:CONTENIDO_PRIORIZADO", "Lectura"}});
        editing.normalise(row, column);
        EXPECT_EQ(marksOf(row), c.after);
        EXPECT_EQ(row.text(KVG::CONTENIDO_PRIORIZADO), QStringLiteral("Lectura"));
    }
}

} // namespace
} // namespace kv
