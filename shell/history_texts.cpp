/*
 * Builds the Spanish texts told about history entries. fieldName, when, who, what, before and
 * after word a single entry; rowChange joins the entries of one change that concern its first row,
 * as made or as an undo reverses it. Whole-record values are read into a record of their file and
 * shown as the fields a teacher marks. Labels in kNames take the names the screens use; other
 * labels get a name made from the label.
 */
#include "shell/history_texts.h"

#include "data/files/all_files.h"

#include <QDateTime>
#include <QStringList>
#include <span>

namespace kv::history_texts {
namespace {

struct FieldName {
    const char* label;
    const char* name;
};

// The fields as the lists' headers and the forms' prompts call them.
constexpr FieldName kNames[] = {
    {"KVL:FINAL1", "ETAPA 1"},
    {"KVL:FINAL2", "ETAPA 2"},
    {"KVL:FINALANUAL", "ANUAL"},
    {"KVL:ETAPA28", "Justif."},
    {"KVL:ETAPA29", "Injustif"},
    {"KVL:ETAPA30", "F. Total"},
    {"KVG:LOGRADO", "LOGRADO"},
    {"KVG:PENDIENTE", "PENDIENTE"},
    {"KVG:ENPROCESO", "EN PROCESO"},
    {"KVG:PPI", "PPI"},
    {"KVG:OBSPPI", "Observación PPI"},
    {"KVG:VALORACION_FINAL", "Valoración final"},
    {"KVG:CONTENIDO_PRIORIZADO", "Contenido priorizado"},
    {"KVG:APRENDIZAJE_TRABAJO", "Aprendizaje"},
    {"KVAP:CONTENIDO_PRIORIZADO", "Contenido priorizado"},
    {"KVAP:APRENDIZAJE_TRABAJO", "Aprendizaje"},
    {"KVAP:NRO_ORDEN", "Número de orden"},
    {"KVAP:DOCENTE", "Docente"},
    {"KVAP:MATERIAS", "Materia"},
};

// What a teacher marks in a row of each file, in the order the lists show it.
const char* const kMarkedGrades[] = {"KVL:FINAL1", "KVL:FINAL2", "KVL:FINALANUAL"};
const char* const kMarkedTracking[]
    = {"KVG:LOGRADO", "KVG:PENDIENTE", "KVG:ENPROCESO", "KVG:PPI", "KVG:OBSPPI"};
const char* const kMarkedEntry[] = {"KVAP:CONTENIDO_PRIORIZADO", "KVAP:APRENDIZAJE_TRABAJO"};

// Any file other than the two named gets the catalogue entry's fields.
std::span<const char* const> markedFields(const QString& file)
{
    if (file == QLatin1String("KVLIBRETA")) {
        return kMarkedGrades;
    }
    if (file == QLatin1String("KVSEGUIR")) {
        return kMarkedTracking;
    }
    return kMarkedEntry;
}

// "LOGRADO X, PENDIENTE -": the marked fields of a whole row that hold something.
QString wholeRowText(const HistoryEntry& entry, const QString& text)
{
    const FileDef* def = fileByLabel(entry.file.toStdString());
    // An unknown file or unreadable text is shown as stored.
    if (!def) {
        return text;
    }
    Record row(*def);
    if (!history::readWholeRecord(text, row)) {
        return text;
    }
    QStringList parts;
    for (const char* label : markedFields(entry.file)) {
        const QString value = history::valueText(row, QString::fromLatin1(label)).trimmed();
        if (!value.isEmpty()) {
            parts << fieldName(QString::fromLatin1(label)) + QLatin1Char(' ') + value;
        }
    }
    // With LOGRADO "X", PENDIENTE "-" and the rest blank this gives "LOGRADO X, PENDIENTE -"; with
    // all blank, "(sin marcas)".
    return parts.isEmpty() ? QStringLiteral("(sin marcas)") : parts.join(QStringLiteral(", "));
}

QString valueShown(const HistoryEntry& entry, const QString& value)
{
    if (entry.field == QLatin1String(history::kWholeRecord)) {
        // An empty whole record stays empty; a blank field value reads "(vacío)", others are
        // trimmed.
        return value.isEmpty() ? QString() : wholeRowText(entry, value);
    }
    return value.trimmed().isEmpty() ? QStringLiteral("(vacío)") : value.trimmed();
}

} // namespace

QString fieldName(const QString& label)
{
    for (const FieldName& f : kNames) {
        if (label == QLatin1String(f.label)) {
            return QString::fromUtf8(f.name);
        }
    }
    // Any other field: its label without the file's prefix, in words.
    QString bare = label.section(QLatin1Char(':'), 1).replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
    if (!bare.isEmpty()) {
        bare[0] = bare[0].toUpper();
    }
    return bare;
}

QString when(const HistoryEntry& entry)
{
    // Times are stored as "yyyy-MM-dd HH:mm:ss"; one that does not parse is shown as stored.
    const QDateTime local = QDateTime::fromString(entry.local, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return local.isValid() ? local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : entry.local;
}

QString who(const HistoryEntry& entry)
{
    const HistoryAuthor& a = entry.author;
    // With a D.N.I. the author is named by person; otherwise by program, user and host.
    if (!a.dni.isEmpty()) {
        return QStringLiteral("%1 (D.N.I. %2)").arg(a.name, a.dni);
    }
    QString station = a.osUser;
    if (!a.host.isEmpty()) {
        station += QStringLiteral(" en ") + a.host;
    }
    return station.isEmpty() ? a.program : a.program + QStringLiteral(", ") + station;
}

QString what(const HistoryEntry& entry)
{
    QString text;
    switch (entry.kind) {
    case HistoryEntry::Kind::Added:
        text = QStringLiteral("Fila agregada");
        break;
    case HistoryEntry::Kind::Deleted:
        text = QStringLiteral("Fila borrada");
        break;
    case HistoryEntry::Kind::Changed:
        text = fieldName(entry.field);
        break;
    }
    // A nonzero undoes marks an entry that itself undid another.
    return entry.undoes != 0 ? text + QStringLiteral(" (deshecho)") : text;
}

QString before(const HistoryEntry& entry)
{
    // An added row had no value before, and a deleted one has none after.
    return entry.kind == HistoryEntry::Kind::Added ? QString() : valueShown(entry, entry.before);
}

QString after(const HistoryEntry& entry)
{
    return entry.kind == HistoryEntry::Kind::Deleted ? QString() : valueShown(entry, entry.after);
}

namespace {

// What a change did to the row it begins with, each field from `from` to
// `to` of its entries.
QString rowChange(std::span<const HistoryEntry> change, bool undoing)
{
    // An observation may run to hundreds of characters: its start is enough
    // to know it by.
    const auto shortened = [](const QString& text) {
        constexpr qsizetype kShown = 40;
        // A 100-character text becomes its first 40 characters, trimmed, followed by an ellipsis.
        return text.size() <= kShown ? text : text.left(kShown).trimmed() + QStringLiteral("…");
    };
    QStringList parts;
    for (const HistoryEntry& e : change) {
        // A catalogue entry's change takes its rows' marks with it: the
        // entry is what the teacher changed.
        if (e.file != change.front().file || e.position != change.front().position) {
            continue;
        }
        switch (e.kind) {
        case HistoryEntry::Kind::Changed: {
            // Undoing swaps the values, so the text reads as what the undo put back.
            const QString from = shortened(undoing ? after(e) : before(e));
            const QString to = shortened(undoing ? before(e) : after(e));
            parts << QStringLiteral("%1 %2 → %3").arg(what(e), from, to);
            break;
        }
        case HistoryEntry::Kind::Added:
            parts << (undoing ? QStringLiteral("la fila agregada ya no está")
                              : QStringLiteral("fila agregada"));
            break;
        case HistoryEntry::Kind::Deleted:
            parts << (undoing ? QStringLiteral("la fila borrada está de nuevo")
                              : QStringLiteral("fila borrada"));
            break;
        }
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

QString changeMade(std::span<const HistoryEntry> change)
{
    return rowChange(change, false);
}

QString undone(std::span<const HistoryEntry> change)
{
    return QStringLiteral("Se deshizo su cambio: %1.").arg(rowChange(change, true));
}

QString changedSince(const HistoryEntry& since)
{
    const QString moment = when(since);
    const QString change = since.kind == HistoryEntry::Kind::Changed
        ? QStringLiteral("%1: %2 → %3").arg(what(since), before(since), after(since))
        : what(since);
    // The moment is split at its first space into date and time.
    return QStringLiteral("%1 lo cambió después, el %2 a las %3 (%4).")
        .arg(who(since), moment.section(QLatin1Char(' '), 0, 0), moment.section(QLatin1Char(' '), 1), change);
}

} // namespace kv::history_texts
