/*
 * Turns record writes into history entries and keeps the process-wide settings those entries take:
 * the author, whether recording is on, an undo id and a fixed date. Each setting is changed by a
 * scope object that restores the outer value when destroyed. entriesFor and addedEntries snapshot
 * these settings into an EntryContext; entriesIn then builds one whole-record entry for an
 * addition or deletion, or one entry per changed field or memo. Whole records are written as JSON
 * by hand from the stored Windows-1252 bytes and read back member by member through setValueText.
 * Entries passed to holdWritten wait until settleWritten hands them to the innermost
 * WrittenEntries collector or drops them, and keep() passes a collector's entries to the one
 * around it.
 */
#include "data/store/history.h"

#include "data/record/cp1252.h"
#include "data/record/record_cells.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pwd.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

namespace kv {
namespace {

// Maps each byte to the character of the same code, for file and field labels.
QString latin(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString operatingSystemUser()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString user = env.value(QStringLiteral("USER"));
    // Used when USER is unset or empty: the name of the account of the effective user id. The
    // result stays empty if neither gives one.
    if (user.isEmpty()) {
        // A service or a container may set no USER: the account itself.
        if (const passwd* account = ::getpwuid(::geteuid())) {
            user = QString::fromLocal8Bit(account->pw_name);
        }
    }
    return user;
}

HistoryAuthor& processAuthor()
{
    // Made on first use with an empty dni and name and the program "kvapp". setAuthor later
    // replaces those three, while the user and host stay as found here.
    static HistoryAuthor author {
        {}, {}, QStringLiteral("kvapp"), operatingSystemUser(), QSysInfo::machineHostName()};
    return author;
}

// The key values an entry names its record by, where the file has them.
std::int64_t integerNamed(const Record& record, std::string_view bare)
{
    // For prefix "KVG" and bare "NRO_LEGAJO", the label looked up is "KVG:NRO_LEGAJO". A file
    // without that field gives 0 here (and an empty text in textNamed), so its records still get
    // entries.
    const std::string label = std::string(record.def().prefix) + ":" + std::string(bare);
    const int field = record.def().fieldIndex(label);
    return field < 0 ? 0 : record.integer(field);
}

QString textNamed(const Record& record, std::string_view bare)
{
    const std::string label = std::string(record.def().prefix) + ":" + std::string(bare);
    const int field = record.def().fieldIndex(label);
    return field < 0 ? QString() : record.text(field);
}

std::int64_t& undoing()
{
    // Shared by the whole process rather than per thread; it is 0 while no UndoScope is open.
    static std::int64_t id = 0;
    return id;
}

bool& recording()
{
    // On unless a NotRecorded object is alive.
    static bool on = true;
    return on;
}

// Now, as entries keep it: UTC to the millisecond ("2026-12-13T10:15:02.123Z")
// and the local time to the second ("2026-12-13 07:15:02"). Every record an
// import or a synchronisation adds takes one.
std::pair<QString, QString> moment()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Many records of an import are added within the same millisecond, and
    // a synchronisation's within the same second: the texts of the second
    // are made once, its milliseconds written into a copy.
    thread_local std::int64_t lastMs = -1;
    thread_local std::int64_t lastSecond = -1;
    thread_local std::pair<QString, QString> last;
    // The same millisecond as this thread's last call returns the cached pair as it is.
    if (ms == lastMs) {
        return last;
    }
    // For ms 1234567, the second is 1234 and the milliseconds are 567.
    const std::int64_t second = ms / 1000;
    // Formats only when the second changes. The ".000Z" is a placeholder whose digits are
    // overwritten below.
    if (second != lastSecond) {
        const auto seconds = static_cast<std::time_t>(second);
        std::tm utc {};
        std::tm local {};
        gmtime_r(&seconds, &utc);
        localtime_r(&seconds, &local);
        char utcText[80];
        char localText[80];
        std::snprintf(utcText, sizeof utcText, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", utc.tm_year + 1900,
            utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        std::snprintf(localText, sizeof localText, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        last = {QString::fromLatin1(utcText), QString::fromLatin1(localText)};
        lastSecond = second;
    }
    // The three digits before the closing "Z".
    const auto milli = static_cast<int>(ms % 1000);
    // The text ends in "mmmZ", so size minus 4 points at the first millisecond digit; 567 writes
    // '5', '6' and '7'. Because data() on a shared QString makes this copy its own, pairs returned
    // earlier keep their digits.
    QChar* digits = last.first.data() + last.first.size() - 4;
    digits[0] = QChar(u'0' + milli / 100);
    digits[1] = QChar(u'0' + milli / 10 % 10);
    digits[2] = QChar(u'0' + milli % 10);
    lastMs = ms;
    return last;
}

// How a byte of a text is written in a JSON string: as it is, escaped, or
// (a Windows-1252 byte from 0x80) as its character in UTF-8.
enum class JsonByte : unsigned char { Plain, Escaped, High };

constexpr std::array<JsonByte, 256> jsonBytes(bool utf8)
{
    std::array<JsonByte, 256> kinds {};
    for (int c = 0; c < 256; ++c) {
        // Control bytes, the quote and the backslash are escaped in both tables. Bytes from 0x80
        // count as High only for Windows-1252; in UTF-8 they are copied as part of their sequence.
        kinds[c] = c < 0x20 || c == '"' || c == '\\' ? JsonByte::Escaped
            : c >= 0x80 && !utf8                     ? JsonByte::High
                                                     : JsonByte::Plain;
    }
    return kinds;
}

// Both tables are built at compile time.
constexpr std::array<JsonByte, 256> kCp1252Json = jsonBytes(false);
constexpr std::array<JsonByte, 256> kUtf8Json = jsonBytes(true);

void appendJsonEscape(std::string& out, unsigned char c)
{
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        constexpr char kHex[] = "0123456789abcdef";
        const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(code, sizeof code);
    }
}

// `text` as a JSON string in UTF-8: quotes, backslashes and control
// characters escaped, everything else as it is. The text is Windows-1252
// bytes, or UTF-8 when `utf8`. Runs of plain bytes are copied at once.
void appendJsonString(std::string& out, std::string_view text, bool utf8)
{
    const std::array<JsonByte, 256>& kinds = utf8 ? kUtf8Json : kCp1252Json;
    out += '"';
    std::size_t i = 0;
    // Each pass copies a run of plain bytes at once, then handles the one byte that ended the run,
    // if any.
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && kinds[static_cast<unsigned char>(text[run])] == JsonByte::Plain) {
            ++run;
        }
        out.append(text.data() + i, run - i);
        if (run == text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[run]);
        if (kinds[c] == JsonByte::Escaped) {
            appendJsonEscape(out, c);
        } else {
            // A single Windows-1252 byte from 0x80 becomes its character's UTF-8 sequence.
            cp1252::appendUtf8(text.substr(run, 1), out);
        }
        i = run + 1;
    }
    out += '"';
}

// Stored Windows-1252 bytes as a JSON string.
void appendJsonBytes(std::string& out, std::string_view bytes)
{
    appendJsonString(out, bytes, false);
}

void appendJsonText(std::string& out, const QString& text)
{
    // Converted to UTF-8 so that the same loop serves, with every byte from 0x80 copied as it is.
    const QByteArray utf8 = text.toUtf8();
    appendJsonString(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), true);
}

QDateTime& datedAt()
{
    // A default QDateTime is invalid, and entriesIn then takes the time from moment().
    static QDateTime when; // invalid: the present moment
    return when;
}

history::WrittenEntries*& innermostCollector()
{
    static history::WrittenEntries* collector = nullptr;
    return collector;
}

std::vector<HistoryEntry>& heldEntries()
{
    static std::vector<HistoryEntry> held;
    return held;
}

} // namespace

namespace history {

// Saves the value in force and turns recording off. The destructor puts the saved value back, so
// nested scopes unwind in reverse order.
NotRecorded::NotRecorded()
    : outer_(recording())
{
    recording() = false;
}

NotRecorded::~NotRecorded()
{
    recording() = outer_;
}

// The same save and restore, for the undo id that new entries carry.
UndoScope::UndoScope(std::int64_t id)
    : outer_(undoing())
{
    undoing() = id;
}

UndoScope::~UndoScope()
{
    undoing() = outer_;
}

DatedScope::DatedScope(const QDateTime& when)
    : outer_(datedAt())
{
    // Stored in UTC; the restored outer value is whatever was in force before.
    datedAt() = when.toUTC();
}

DatedScope::~DatedScope()
{
    datedAt() = outer_;
}

WrittenEntries::WrittenEntries()
    : outer_(innermostCollector())
{
    // Entries held from an earlier write that nobody settled are dropped here, so they never reach
    // this collector.
    heldEntries().clear(); // of a write nobody settled: not this action's
    innermostCollector() = this;
}

WrittenEntries::~WrittenEntries()
{
    // Restores the outer collector. Entries not passed on by keep() go away with this object.
    innermostCollector() = outer_;
}

void WrittenEntries::keep()
{
    // With no outer collector, keep does nothing.
    if (outer_) {
        outer_->entries_.insert(outer_->entries_.end(), entries_.begin(), entries_.end());
    }
}

bool collecting()
{
    return innermostCollector() != nullptr;
}

void holdWritten(std::vector<HistoryEntry> entries)
{
    std::vector<HistoryEntry>& held = heldEntries();
    held.insert(held.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

void settleWritten(bool took)
{
    std::vector<HistoryEntry>& held = heldEntries();
    // When took is false or no collector is open, the held entries are simply dropped by the clear
    // below.
    if (took && innermostCollector()) {
        std::vector<HistoryEntry>& kept = innermostCollector()->entries_;
        kept.insert(kept.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    }
    held.clear();
}

void setAuthor(const QString& dni, const QString& name, const QString& program)
{
    HistoryAuthor& a = processAuthor();
    a.dni = dni;
    a.name = name;
    a.program = program;
}

const HistoryAuthor& author()
{
    return processAuthor();
}

bool keptFor(const FileDef& def)
{
    // Only these three file labels keep history, and addedEntries makes no entries for any other
    // file.
    return def.label == "KVLIBRETA" || def.label == "KVSEGUIR" || def.label == "KVAPRENDE";
}

QString valueText(const Record& record, const QString& label)
{
    const std::string name = label.toStdString();
    // A field with that label is taken before a memo with the same label.
    if (const int field = record.def().fieldIndex(name); field >= 0) {
        return csv::fieldText(record, field);
    }
    if (const int memo = record.def().memoIndex(name); memo >= 0) {
        return record.memo(memo);
    }
    return {};
}

bool setValueText(Record& record, const QString& label, const QString& text)
{
    const std::string name = label.toStdString();
    // Here a memo with that label is taken before a field.
    if (const int memo = record.def().memoIndex(name); memo >= 0) {
        return record.setMemo(memo, text);
    }
    const int field = record.def().fieldIndex(name);
    if (field < 0) {
        return false;
    }
    switch (record.def().fields[field].type) {
    case FieldType::Long:
    case FieldType::Short: {
        bool ok = false;
        // Text that is not a whole number returns false and leaves the field unchanged.
        const int value = text.toInt(&ok);
        if (ok) {
            record.setInteger(field, value);
        }
        return ok;
    }
    case FieldType::Text:
        return record.setText(field, text);
    case FieldType::Date:
        // Expects the ISO form; any other text returns false.
        if (const auto date = Date::fromIso(text)) {
            record.setDate(field, *date);
            return true;
        }
        return false;
    case FieldType::Decimal:
        if (const auto value = codec::parseHundredths(text)) {
            return record.setDecimal(field, *value);
        }
        return false;
    }
    // Reached only for a field type the switch does not name.
    return false;
}

namespace {

// Each field's part of a record's text before its value, ',"KVG:NOTA":' (the
// first without its comma), made once per file.
const std::vector<std::string>& memberPrefixes(const FileDef& def)
{
    static std::mutex guard;
    static std::unordered_map<const FileDef*, std::vector<std::string>> made;
    const std::lock_guard lock(guard);
    // Keyed by the FileDef's address, so the first call for each definition fills its vector. The
    // reference stays valid after the lock is released, because references into an unordered_map's
    // elements survive later insertions.
    std::vector<std::string>& prefixes = made[&def];
    if (prefixes.empty()) {
        const auto add = [&](std::string_view label) {
            // The first member takes no leading comma, which gives, for example, "KVG:NOTA":, and
            // then ,"KVG:FECHA": for the next.
            std::string prefix = prefixes.empty() ? "\"" : ",\"";
            prefix += label;
            prefix += "\":";
            prefixes.push_back(std::move(prefix));
        };
        for (const FieldDef& field : def.fields) {
            add(field.label);
        }
        for (const MemoDef& memo : def.memos) {
            add(memo.label);
        }
    }
    return prefixes;
}

} // namespace

QString wholeRecordText(const Record& record)
{
    // Written directly rather than through a JSON document, in UTF-8 from
    // the stored bytes and decoded once: an import or a synchronisation
    // makes one for every record it adds, and building the document costs
    // several times the writing.
    const FileDef& def = record.def();
    const std::vector<std::string>& prefixes = memberPrefixes(def);
    // The buffer belongs to this thread and keeps its capacity from call to call.
    thread_local std::string text;
    text.clear();
    text += '{';
    const int fields = static_cast<int>(def.fields.size());
    for (int f = 0; f < fields; ++f) {
        text += prefixes[std::size_t(f)];
        const FieldDef& field = def.fields[std::size_t(f)];
        if (field.type == FieldType::Text) {
            // As Record::text gives it: without the padding.
            const char* bytes = record.bytes().constData() + field.offset;
            std::size_t length = static_cast<std::size_t>(field.size);
            // Eight spaces at a time, then one at a time.
            while (length >= 8 && std::memcmp(bytes + length - 8, "        ", 8) == 0) {
                length -= 8;
            }
            while (length > 0 && bytes[length - 1] == ' ') {
                --length;
            }
            appendJsonBytes(text, std::string_view(bytes, length));
        } else {
            // Other field types are formatted by csv::fieldText, then written as UTF-8.
            appendJsonText(text, csv::fieldText(record, f));
        }
    }
    for (int m = 0; m < static_cast<int>(def.memos.size()); ++m) {
        text += prefixes[std::size_t(fields + m)];
        // Memo bytes are written whole, with no trimming.
        const QByteArray& memo = record.memoBytes()[std::size_t(m)];
        appendJsonBytes(text, std::string_view(memo.constData(), static_cast<std::size_t>(memo.size())));
    }
    text += '}';
    // The UTF-8 text is decoded into a QString only once, at the end.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool readWholeRecord(const QString& text, Record& record)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        return false;
    }
    // The record is cleared first, so members absent from the text keep their cleared values. A
    // member that cannot be set stops the reading with the record only partly filled.
    record.clear();
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Every value is read as a JSON string, which is how wholeRecordText writes all of them.
        if (!setValueText(record, it.key(), it.value().toString())) {
            return false;
        }
    }
    return true;
}

RecordIdentity identityOf(const Record& record)
{
    // The student, subject and content of the record, each 0 or empty when its file lacks that
    // field.
    return {integerNamed(record, "NRO_LEGAJO"), integerNamed(record, "COD_MATERIA"),
        textNamed(record, "CONTENIDO_PRIORIZADO")};
}

HistoryFilter ofRecord(const Record& record, std::int64_t position)
{
    HistoryFilter filter;
    filter.position = position;
    filter.addedAs = identityOf(record);
    filter.newestFirst = true;
    return filter;
}

EntryContext currentContext()
{
    // A snapshot by value taken on the calling thread, which lets entries be made elsewhere with
    // the settings of this moment.
    return {recording(), author(), undoing(), datedAt()};
}

namespace {

std::vector<HistoryEntry> entriesIn(
    const Record* before, const Record* after, std::int64_t position, const EntryContext& context)
{
    std::vector<HistoryEntry> entries;
    const Record* named = after ? after : before;
    // No record, or recording turned off, gives no entries.
    if (!named || !context.recorded) {
        return entries;
    }
    HistoryEntry common;
    // A DatedScope in force fixes both texts; otherwise the present moment is used.
    if (const QDateTime& dated = context.dated; dated.isValid()) {
        common.utc = dated.toUTC().toString(Qt::ISODateWithMs);
        common.local = dated.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        std::tie(common.utc, common.local) = moment();
    }
    common.author = context.author;
    common.file = latin(named->def().label);
    common.position = position;
    common.recordNumber = integerNamed(*named, "NRO_REGISTRO");
    RecordIdentity identity = identityOf(*named);
    common.student = identity.student;
    common.subject = identity.subject;
    common.content = std::move(identity.content);
    common.undoes = context.undoes;
    // When exactly one of the two is null, a single entry carries the whole record's text: Deleted
    // when only before is given, Added when only after is.
    if (!before || !after) {
        HistoryEntry whole = common;
        whole.kind = before ? HistoryEntry::Kind::Deleted : HistoryEntry::Kind::Added;
        whole.field = QString::fromLatin1(kWholeRecord);
        (before ? whole.before : whole.after) = wholeRecordText(*named);
        entries.push_back(std::move(whole));
        return entries;
    }
    // A mark changes one or two fields of many: only fields whose stored
    // bytes differ are turned into texts, and kept when the texts differ.
    const auto changed = [&](const QString& label, QString was, QString is) {
        // Fields whose bytes differ but whose texts are equal give no entry.
        if (was == is) {
            return;
        }
        HistoryEntry entry = common;
        entry.kind = HistoryEntry::Kind::Changed;
        entry.field = label;
        entry.before = std::move(was);
        entry.after = std::move(is);
        entries.push_back(std::move(entry));
    };
    const FileDef& def = named->def();
    for (std::size_t f = 0; f < def.fields.size(); ++f) {
        const int field = static_cast<int>(f);
        const int offset = def.fields[f].offset;
        // Both records are read at the offsets of named's file, so before and after must be of the
        // same file.
        if (std::memcmp(before->bytes().constData() + offset, after->bytes().constData() + offset,
                std::size_t(def.fields[f].size))
            != 0) {
            changed(
                latin(def.fields[f].label), csv::fieldText(*before, field), csv::fieldText(*after, field));
        }
    }
    for (std::size_t m = 0; m < def.memos.size(); ++m) {
        const int memo = static_cast<int>(m);
        // Raw memo contents are compared first; only memos that differ are decoded.
        if (before->rawMemo(memo) != after->rawMemo(memo)) {
            changed(latin(def.memos[m].label), before->memo(memo), after->memo(memo));
        }
    }
    return entries;
}

} // namespace

std::vector<HistoryEntry> entriesFor(const Record* before, const Record* after, std::int64_t position)
{
    return entriesIn(before, after, position, currentContext());
}

std::vector<HistoryEntry> addedEntries(std::span<const Record> records)
{
    return addedEntries(records, currentContext());
}

std::vector<HistoryEntry> addedEntries(std::span<const Record> records, const EntryContext& context)
{
    std::vector<HistoryEntry> entries;
    // The whole span is judged by its first record's file, and each record is taken as a record of
    // that file.
    if (records.empty() || !keptFor(records.front().def()) || !context.recorded) {
        return entries;
    }
    entries.reserve(records.size());
    for (const Record& record : records) {
        // Position 0 for each record. With only after given and recording already checked as on,
        // entriesIn returns exactly one entry, so front() is always there.
        std::vector<HistoryEntry> one = entriesIn(nullptr, &record, 0, context);
        entries.push_back(std::move(one.front()));
    }
    return entries;
}

} // namespace history

QString HistoryEntry::reference() const
{
    // A file "KVLIBRETA" and id 42 give "KVLIBRETA:42".
    return file + QLatin1Char(':') + QString::number(id);
}

QString kindName(HistoryEntry::Kind kind)
{
    switch (kind) {
    case HistoryEntry::Kind::Added:
        return QStringLiteral("insert");
    case HistoryEntry::Kind::Changed:
        return QStringLiteral("update");
    case HistoryEntry::Kind::Deleted:
        return QStringLiteral("delete");
    }
    return {};
}

std::optional<HistoryEntry::Kind> kindNamed(QStringView name)
{
    // The reverse of kindName: each kind's name is tried in turn, and a name matching none gives
    // nullopt.
    for (const auto kind :
        {HistoryEntry::Kind::Added, HistoryEntry::Kind::Changed, HistoryEntry::Kind::Deleted}) {
        if (name == kindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace kv
