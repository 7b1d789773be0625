#include "data/store/history_table.h"

#include "data/store/table_names.h"

#include <algorithm>
#include <charconv>

namespace kv::history {
namespace {

struct Column {
    const char* name;
    bool integer;
};

// After the id, in the order of writtenValues.
constexpr Column kColumns[kWrittenColumns] = {{"utc", false}, {"local_time", false}, {"dni", false},
    {"name", false}, {"os_user", false}, {"host", false}, {"program", false}, {"file", false}, {"pos", true},
    {"record_no", true}, {"student", true}, {"subject", true}, {"content", false}, {"kind", false},
    {"field", false}, {"old_value", false}, {"new_value", false}, {"undoes", true}};

std::string parameter(char mark, std::size_t n)
{
    return std::string(1, mark) + std::to_string(n);
}

std::int64_t integerOf(std::string_view text)
{
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string columnNames()
{
    std::string names;
    for (const Column& c : kColumns) {
        names += names.empty() ? "" : ", ";
        names += c.name;
    }
    return names;
}

std::array<Value, kWrittenColumns> writtenValues(const HistoryEntry& e)
{
    return {e.utc, e.local, e.author.dni, e.author.name, e.author.osUser, e.author.host, e.author.program,
        e.file, e.position, e.recordNumber, e.student, e.subject, e.content, kindName(e.kind), e.field,
        e.before, e.after, e.undoes};
}

std::string columnDefinitions(std::string_view integer, std::string_view text)
{
    std::string sql;
    for (const Column& c : kColumns) {
        sql += ", " + std::string(c.name) + " " + std::string(c.integer ? integer : text);
    }
    return sql;
}

std::string insertSql(
    int rows, char mark, bool returningIds, std::size_t firstParameter, std::string_view verb)
{
    std::string sql = std::string(verb) + " INTO " + sql::quoted(kTable) + " (" + columnNames() + ") VALUES ";
    std::size_t n = firstParameter;
    for (int r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ",(";
        for (int c = 0; c < kWrittenColumns; ++c) {
            sql += (c == 0 ? "" : ",") + parameter(mark, n++);
        }
        sql += ")";
    }
    return returningIds ? sql + " RETURNING id" : sql;
}

std::vector<HistoryEntry> withIds(std::span<const HistoryEntry> entries, std::vector<std::int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    std::vector<HistoryEntry> numbered(entries.begin(), entries.end());
    for (std::size_t i = 0; i < numbered.size() && i < ids.size(); ++i) {
        numbered[i].id = ids[i];
    }
    return numbered;
}

Query select(const HistoryFilter& f, const QString& file, char mark)
{
    Query q;
    // Which entries a half of the query reads, by position: an ordinary
    // change keeps its record's position, an import's or a synchronisation's
    // entry position 0; each kind has its own indexes. "pos <> 0" and
    // "pos = 0" are written out, as the conditions of those indexes are.
    enum class Half {
        Any, // every entry
        Positioned, // entries of changes that keep a position
        Unpositioned, // entries of records added many at once
        AddedAs, // the entry of the import that added the record `f.addedAs`
    };
    const auto whereOf = [&](Half half) {
        std::string where;
        const auto term = [&](const std::string& condition) {
            where += (where.empty() ? " WHERE " : " AND ") + condition;
        };
        const auto add = [&](const std::string& condition, Value value) {
            q.values.push_back(std::move(value));
            term(condition + parameter(mark, q.values.size()));
        };
        if (!file.isEmpty()) {
            add("file = ", file);
        }
        switch (half) {
        case Half::Any:
            break;
        case Half::Positioned:
            term("pos <> 0");
            break;
        case Half::Unpositioned:
            term("pos = 0");
            break;
        case Half::AddedAs:
            term("pos = 0");
            add("subject = ", f.addedAs->subject);
            add("student = ", f.addedAs->student);
            add("content = ", f.addedAs->content);
            break;
        }
        if (f.position && half != Half::AddedAs) {
            add("pos = ", *f.position);
        }
        if (f.subject) {
            add("subject = ", *f.subject);
        }
        if (f.student) {
            add("student = ", *f.student);
        }
        if (f.sinceDate) {
            add("local_time >= ", *f.sinceDate);
        }
        if (f.untilDate) {
            // Any time of that day.
            add("local_time < ", *f.untilDate + QStringLiteral(" 99"));
        }
        if (f.dni) {
            add("dni = ", *f.dni);
        }
        if (f.id) {
            add("id = ", *f.id);
        }
        if (f.afterId) {
            add("id > ", *f.afterId);
        }
        if (f.field) {
            // A whole record added or deleted changes every field.
            q.values.push_back(*f.field);
            term("(field = " + parameter(mark, q.values.size()) + " OR field = " + sql::literal(kWholeRecord)
                + ")");
        }
        return where;
    };
    const std::string selected = "SELECT id, " + columnNames() + " FROM " + sql::quoted(kTable);
    const std::string order = std::string(" ORDER BY id") + (f.newestFirst ? " DESC" : "")
        + (f.limit > 0 ? " LIMIT " + std::to_string(f.limit) : std::string());
    const bool positioned = f.position && *f.position != 0;
    if (positioned && !f.addedAs) {
        q.sql = selected + whereOf(Half::Positioned) + order;
        return q;
    }
    if (!(positioned && f.addedAs) && !(f.subject && !f.position)) {
        q.sql = selected + whereOf(Half::Any) + order;
        return q;
    }
    // A record's entries with the import's that added it, or a subject's
    // entries of both kinds. With a limit each half stops at it on its own
    // index before the two are put together; otherwise a record of many
    // entries would be read whole to give its newest.
    const auto part = [&](Half half, const char* name) {
        const std::string where = whereOf(half);
        return f.limit > 0 ? "SELECT * FROM (" + selected + where + order + ") AS " + name : selected + where;
    };
    const std::string first = part(Half::Positioned, "positioned");
    q.sql = first + " UNION ALL " + part(positioned ? Half::AddedAs : Half::Unpositioned, "unpositioned")
        + order;
    return q;
}

std::string pruneSql(char mark, bool ofOneFile)
{
    return "DELETE FROM " + sql::quoted(kTable) + " WHERE local_time < " + parameter(mark, 1)
        + (ofOneFile ? " AND file = " + parameter(mark, 2) : "");
}

HistoryEntry entryFromColumns(const std::function<std::string_view(int column)>& column)
{
    HistoryEntry e;
    e.id = integerOf(column(0));
    e.utc = textOf(column(1));
    e.local = textOf(column(2));
    e.author.dni = textOf(column(3));
    e.author.name = textOf(column(4));
    e.author.osUser = textOf(column(5));
    e.author.host = textOf(column(6));
    e.author.program = textOf(column(7));
    e.file = textOf(column(8));
    e.position = integerOf(column(9));
    e.recordNumber = integerOf(column(10));
    e.student = integerOf(column(11));
    e.subject = integerOf(column(12));
    e.content = textOf(column(13));
    e.kind = kindNamed(textOf(column(14))).value_or(HistoryEntry::Kind::Changed);
    e.field = textOf(column(15));
    e.before = textOf(column(16));
    e.after = textOf(column(17));
    e.undoes = integerOf(column(18));
    return e;
}

} // namespace kv::history
