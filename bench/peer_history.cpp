/*
 * Builds one SQL statement that copies each selected row of the tracking file's table into the
 * history table as an 'insert' entry. The whole row is written as JSON by json_object, with each
 * field and memo under its own label.
 */
#include "bench/peer_history.h"

#include "data/files/kvseguir.h"
#include "data/store/history.h"
#include "data/store/history_table.h"
#include "data/store/table_names.h"

namespace kv::bench {

std::string addedEntriesSql(std::string_view program, std::string_view position, const std::string& where)
{
    const FileDef& def = kvseguirFile();
    // Maps a field index of the tracking file to that field's column name in the shell's table.
    const auto column = [&](int field) { return schema::fieldColumn(def.fields[std::size_t(field)]); };
    std::string whole;
    for (const FieldDef& f : def.fields) {
        // Builds alternating label and column pairs for json_object, with no comma before the
        // first pair. Fields A and B give 'A', A, 'B', B, and the memos follow in the same form.
        whole += (whole.empty() ? "" : ", ") + sql::literal(f.label) + ", " + schema::fieldColumn(f);
    }
    for (const MemoDef& m : def.memos) {
        whole += ", " + sql::literal(m.label) + ", " + schema::memoColumn(m);
    }
    // The SELECT gives a UTC timestamp with milliseconds, then local time, then fixed bench
    // values. `position` is pasted in unquoted, so it must already be SQL, such as "0" or a column
    // name. An empty `where` adds no WHERE clause.
    return "INSERT INTO " + sql::quoted(history::kTable) + " (" + history::columnNames()
        + ") SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), datetime('now', 'localtime'), '', 'kvadmin', "
          "'bench', 'bench', "
        + sql::literal(program) + ", " + sql::literal(def.label) + ", " + std::string(position) + ", "
        + column(KVG::NRO_REGISTRO) + ", " + column(KVG::NRO_LEGAJO) + ", " + column(KVG::COD_MATERIA) + ", "
        + column(KVG::CONTENIDO_PRIORIZADO) + ", 'insert', " + sql::literal(history::kWholeRecord)
        + ", '', json_object(" + whole + "), 0 FROM " + schema::table(def)
        + (where.empty() ? "" : " WHERE " + where) + ";\n";
}

} // namespace kv::bench
