#include "tests/catalogue/catalogue_files.h"

#include "data/access/key_reader.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

#include <QDir>
#include <QFile>

namespace kv::test {

CatalogueFiles::CatalogueFiles(const QString& dir)
    : dict(recorded.errors, dir)
{
}

void CatalogueFiles::subject(std::int32_t code, std::int32_t course, const QString& name)
{
    addRecord(dict.kvmaterias.access,
        {{"KVM:NRO_REGISTRO", code}, {"KVM:COD_CURSO", course}, {"KVM:COD_PROFESOR", 77},
            {"KVM:MATERIA", name}, {"KVM:PROFESOR", u"PÉREZ, ANA"}});
}

void CatalogueFiles::student(std::int32_t legajo, const QString& name, std::int32_t course)
{
    addRecord(dict.kvaluap.access,
        {{"KVA:LEGAJO", legajo}, {"KVA:APELLIDO_NOMBRE", name}, {"KVA:COD_CURSO", course}});
}

void CatalogueFiles::entry(const NewEntry& wanted)
{
    const Record m = subjectRecord(wanted.subject);
    addRecord(dict.kvaprende.access,
        {{"KVAP:NRO_REGISTRO", wanted.nroRegistro}, {"KVAP:COD_MATERIA", wanted.subject},
            {"KVAP:COD_CURSO", m.integer(KVM::COD_CURSO)}, {"KVAP:COD_DOCENTE", m.integer(KVM::COD_PROFESOR)},
            {"KVAP:NRO_ORDEN", wanted.order}, {"KVAP:MATERIAS", m.text(KVM::MATERIA)},
            {"KVAP:DOCENTE", m.text(KVM::PROFESOR)}, {"KVAP:CONTENIDO_PRIORIZADO", wanted.content},
            {"KVAP:APRENDIZAJE_TRABAJO", wanted.learning}});
}

void CatalogueFiles::row(
    std::int32_t legajo, std::int32_t subject, const QString& content, const QString& learning)
{
    addRecord(dict.kvseguir.access,
        {{"KVG:NRO_LEGAJO", legajo}, {"KVG:COD_MATERIA", subject}, {"KVG:CONTENIDO_PRIORIZADO", content},
            {"KVG:APRENDIZAJE_TRABAJO", learning}, {"KVG:LOGRADO", "X"}});
}

namespace {

// Makes the first entry of the subject with that content the current
// record, read into `e`.
bool findEntry(Dictionary& dict, std::int32_t subject, const QString& content, Record& e)
{
    FileManager& aprende = dict.kvaprende.access;
    aprende.setRecordOrder();
    while (aprende.nextInRecordOrder(e) == Status::Ok) {
        if (e.integer(KVAP::COD_MATERIA) == subject && e.text(KVAP::CONTENIDO_PRIORIZADO) == content) {
            return true;
        }
    }
    return false;
}

} // namespace

void CatalogueFiles::changeEntryContent(std::int32_t subject, const QString& from, const QString& to)
{
    Record e(dict.kvaprende.access.def());
    ASSERT_TRUE(findEntry(dict, subject, from, e));
    EXPECT_TRUE(e.setText(KVAP::CONTENIDO_PRIORIZADO, to));
    ASSERT_EQ(dict.kvaprende.access.update(e), Status::Ok);
}

void CatalogueFiles::deleteEntry(std::int32_t subject, const QString& content)
{
    Record e(dict.kvaprende.access.def());
    ASSERT_TRUE(findEntry(dict, subject, content, e));
    ASSERT_EQ(dict.kvaprende.access.deleteRecord(), Status::Ok);
}

Record CatalogueFiles::subjectRecord(std::int32_t code)
{
    Record found(kvmateriasFile());
    RecordOrderReader(dict.kvmaterias.access).forEach([&](std::int64_t, const Record& m) {
        if (m.integer(KVM::NRO_REGISTRO) != code) {
            return true;
        }
        found = m;
        return false;
    });
    EXPECT_EQ(found.integer(KVM::NRO_REGISTRO), code);
    return found;
}

SyncResult CatalogueFiles::sync(std::int32_t code)
{
    return synchroniseContents(dict, subjectRecord(code));
}

std::vector<std::string> dump(FileManager& file)
{
    std::vector<std::string> rows;
    const FileDef& def = file.def();
    RecordOrderReader(file).forEach([&](std::int64_t position, const Record& r) {
        QString line = QString::number(position);
        for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
            line += QLatin1Char('|');
            switch (def.fields[f].type) {
            case FieldType::Long:
            case FieldType::Short:
                line += QString::number(r.integer(f));
                break;
            case FieldType::Text:
                line += QLatin1Char('"') + r.text(f) + QLatin1Char('"');
                break;
            case FieldType::Date:
                line += QString::number(r.date(f).dayNumber());
                break;
            case FieldType::Decimal:
                line += QString::number(r.decimal(f));
                break;
            }
        }
        for (int m = 0; m < static_cast<int>(def.memos.size()); ++m) {
            line += QStringLiteral("|\"") + r.memo(m) + QLatin1Char('"');
        }
        rows.push_back(line.toStdString());
        return true;
    });
    return rows;
}

std::vector<std::string> dumpAll(Dictionary& dict)
{
    std::vector<std::string> all;
    for (DataFile* f : dict.all()) {
        all.push_back("== " + f->access.name().toStdString());
        const std::vector<std::string> rows = dump(f->access);
        all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
}

void copyDataFiles(const QString& from, const QString& to)
{
    for (const QString& name : QDir(from).entryList({QStringLiteral("*.TPS")}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)));
    }
}

} // namespace kv::test
