/*
 * Checks the static file tables that every file is built from: each file comes back from its
 * label, and each one's fields, memos and keys follow the layout and naming rules, while the label
 * lookups resolve prefixed names. allFiles() drives every test except the last, so a new file is
 * checked without further code. The required-key list is compared in order, so it depends on the
 * order of allFiles() and of each file's keys.
 */
#include "data/files/all_files.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace kv;

namespace {

// True only when the label is the prefix, a colon and at least one more character: with prefix
// "KVG", "KVG:LOGRADO" passes (11 > 4, label[3] is ':'), while "KVG:" and "KVGX:A" fail.
bool hasPrefix(std::string_view label, std::string_view prefix)
{
    return label.size() > prefix.size() + 1 && label.substr(0, prefix.size()) == prefix
        && label[prefix.size()] == ':';
}

} // namespace

TEST(FileTables, EachFileIsFoundByItsLabel)
{
    for (const FileDef* f : allFiles()) {
        SCOPED_TRACE(std::string(f->label));
        EXPECT_EQ(fileByLabel(f->label), f);
        EXPECT_TRUE(f->fileName.ends_with(".TPS"));
        EXPECT_GT(f->recordLength, 0);
        for (const MemoDef& m : f->memos) {
            SCOPED_TRACE(std::string(m.label));
            EXPECT_TRUE(hasPrefix(m.label, f->prefix));
            // Fields and memos are looked up in separate tables, so a memo label that also names a
            // field would make label lookups ambiguous.
            EXPECT_EQ(f->fieldIndex(m.label), -1) << "a memo and a field share a label";
            EXPECT_GT(m.size, 0);
        }
    }
    EXPECT_EQ(fileByLabel("KVNADA"), nullptr);
}

TEST(FileTables, AllFilesInSetUpOrder)
{
    // Compared in order, not as a set: a reordering of allFiles() fails here.
    const std::vector<std::string_view> expected {
        "KVLIBRETA", "KVAPRENDE", "KVMATERIAS", "KVALUAP", "KVSEGUIR"};
    std::vector<std::string_view> actual;
    for (const FileDef* f : allFiles())
        actual.push_back(f->label);
    EXPECT_EQ(actual, expected);
}

TEST(FileTables, FieldsAreContiguousAndSizedByType)
{
    for (const FileDef* f : allFiles()) {
        SCOPED_TRACE(std::string(f->label));
        // Running end of the previous field; the first field must start at offset 0.
        int end = 0;
        for (std::size_t i = 0; i < f->fields.size(); ++i) {
            const FieldDef& fd = f->fields[i];
            SCOPED_TRACE(std::string(fd.label));
            EXPECT_TRUE(hasPrefix(fd.label, f->prefix));
            EXPECT_EQ(f->fieldIndex(fd.label), static_cast<int>(i)) << "label used twice";
            // Each field starts where the last one ended, so there are no gaps or overlaps; for
            // example a Long at 0 (size 4) puts the next field at 4.
            EXPECT_EQ(fd.offset, end);
            switch (fd.type) {
            case FieldType::Long:
            case FieldType::Date:
                EXPECT_EQ(fd.size, 4);
                break;
            case FieldType::Short:
                EXPECT_EQ(fd.size, 2);
                break;
            case FieldType::Text:
            case FieldType::Decimal:
                EXPECT_GT(fd.size, 0);
                break;
            }
            end = fd.offset + fd.size;
        }
        // The last field's end must equal the whole record length.
        EXPECT_EQ(end, f->recordLength);
        for (const MemoDef& m : f->memos)
            EXPECT_TRUE(hasPrefix(m.label, f->prefix)) << m.label;
    }
}

TEST(FileTables, KeyRulesAcrossAllFiles)
{
    std::vector<std::string_view> autoNumbered, required, withDescending;
    for (const FileDef* f : allFiles()) {
        SCOPED_TRACE(std::string(f->label));
        int primaries = 0;
        for (std::size_t i = 0; i < f->keys.size(); ++i) {
            const KeyDef& k = f->keys[i];
            SCOPED_TRACE(std::string(k.label));
            EXPECT_TRUE(hasPrefix(k.label, f->prefix));
            // The lookup must land on this very position; a label that resolves to another index
            // shows it is used for more than one key.
            EXPECT_EQ(f->keyIndex(k.label), static_cast<int>(i)) << "label used twice";
            EXPECT_FALSE(k.components.empty());
            std::set<int> seen;
            for (const KeyComponent& c : k.components) {
                EXPECT_GE(c.field, 0);
                EXPECT_LT(c.field, static_cast<int>(c.memo ? f->memos.size() : f->fields.size()));
                // Memo components are stored as -1 - index (memo 0 as -1, memo 2 as -3), so they
                // never collide with field indexes, which are 0 or more.
                EXPECT_TRUE(seen.insert(c.memo ? -1 - c.field : c.field).second) << "field repeated in key";
                if (c.descending)
                    withDescending.push_back(k.label);
            }
            if (k.primary) {
                ++primaries;
                EXPECT_TRUE(k.unique);
            }
            if (k.autoNumber)
                autoNumbered.push_back(k.label);
            if (!k.optional)
                required.push_back(k.label);
        }
        // KVMATERIAS and KVALUAP have no primary key; every other file has exactly one.
        EXPECT_EQ(primaries, f->label == "KVMATERIAS" || f->label == "KVALUAP" ? 0 : 1);
    }
    EXPECT_EQ(autoNumbered, std::vector<std::string_view> {"KVG:CLAVE_PRIMARIA"});
    // These lists are gathered across all files, so a key added anywhere with these flags must be
    // listed here.
    EXPECT_EQ(required,
        (std::vector<std::string_view> {"KVL:CLAVE_RENDIMIENTO_ACADEMICO",
            "KVAP:CLAVE_MATERIA_CONTENIDO_APRENDIZAJE", "KVG:CLAVE_MATERIA_CONTENIDO_APRENDIZAJE"}));
    // A set, since a key with several descending components is pushed once for each of them.
    const std::set<std::string_view> descendingKeys(withDescending.begin(), withDescending.end());
    EXPECT_EQ(descendingKeys,
        (std::set<std::string_view> {"KVL:CLAVE_MATERIA_SEXO_ALUMNO2", "KVL:CLAVE_RENDIMIENTO_ACADEMICO"}));
}

TEST(FileTables, LookupByLabel)
{
    const FileDef& g = kvseguirFile();
    EXPECT_EQ(g.fieldIndex("KVG:LOGRADO"), KVG::LOGRADO);
    EXPECT_EQ(g.fieldIndex("LOGRADO"), -1); // labels are looked up with their prefix
    EXPECT_EQ(g.fieldIndex("KVAP:NRO_REGISTRO"), -1);
    EXPECT_EQ(g.fieldIndex("KVG:OBSPPI"), -1); // a memo, not a field
    EXPECT_EQ(g.memoIndex("KVG:APRENDIZAJE_TRABAJO"), KVG::APRENDIZAJE_TRABAJO);
    EXPECT_EQ(g.keyIndex("KVG:CLAVE_LEGAJO_COD_MATERIA"), KVG::CLAVE_LEGAJO_COD_MATERIA);
    EXPECT_EQ(g.keyIndex("KVG:CLAVE_NADA"), -1);
    EXPECT_EQ(kvaluapFile().memoIndex("KVA:OBJETIVO"), -1);

    EXPECT_EQ(bareName("KVG:LOGRADO"), "LOGRADO");
    EXPECT_EQ(bareName("KVAP:APRENDIZAJE_TRABAJO"), "APRENDIZAJE_TRABAJO");
    EXPECT_EQ(bareName("KVSEGUIR"), "KVSEGUIR");
    // Only the text up to the first colon is dropped; a label with no colon comes back unchanged.
    EXPECT_EQ(bareName("A:B:C"), "B:C");
}
