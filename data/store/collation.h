#pragma once

// Spanish alphabetical order for the texts of the record files. Accents do
// not separate a letter from its base letter (Á with A, Ü with U), Ñ is a
// letter of its own between N and O, and texts that differ only in accents
// put the unaccented one first. The collators are opened once per process
// and cloned per thread, so every function here may be called from any
// thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <string>

namespace kv::collation {

enum class Level {
    Letters, // base letters only: accents and case do not count
    LettersAndCase, // base letters, then capital or small letter
    Accents, // base letters, then accents; case does not count
    AccentsAndCase, // base letters, then accents, then case, capitals first
};

// Appends the sort key of a Windows-1252 text: bytes whose memcmp order is
// the text's order at `level`. Trailing spaces do not count: a text compares
// as if padded with spaces without end, so "A\t" comes before "A" and "A "
// equals "A". The key ends with one 0x00 byte and holds no other, so no key
// is a proper prefix of another.
void appendSortKey(std::string& out, QByteArrayView windows1252, Level level);

// Compares two Unicode texts as they are (no padding rule): <0, 0 or >0.
int compare(QStringView a, QStringView b, Level level);

// Identifies the collation data and rules in use: a different value means
// that stored sort keys may order differently.
QByteArray version();

} // namespace kv::collation
