#pragma once

// Sort values of keys. Every key of a file is stored as one derived BLOB
// column whose byte order (memcmp) is exactly the key's order: whole numbers
// in one to five bytes by magnitude (the four bytes of the sign-flipped
// number in an auto-numbered key); dates as year, month, day; decimals as
// 64-bit hundredths; texts as their Spanish sort key (collation.h), without
// regard to letter case in case-insensitive keys, each ending with a 0x00
// byte found nowhere else in it; memos and texts marked as digests as the
// 16 bytes of a digest of their exact text; descending components with every byte
// inverted. Texts take only the bytes they need, and since no text's key is
// a proper prefix of another's, the components of a key compare one after
// the other even when a text is followed by more components or inverted.
// Equal values keep insertion order through the record position that
// follows in the index.

#include "data/record/record.h"
#include "data/record/schema.h"

#include <QByteArray>
#include <string>

namespace kv {

// Bytes of the first `components` components of `key` (all when -1). Every
// sort value of a record whose first `components` components equal these
// starts with exactly these bytes.
QByteArray keyPrefix(const Record& record, const KeyDef& key, int components = -1);

// The key's sort value for the record, or a null QByteArray when the key is
// optional and every component is empty (the record is not in the key).
QByteArray keyValue(const Record& record, const KeyDef& key);
// The same appended to `out`; false, with nothing appended, when the record
// is not in the key.
bool appendKeyValue(std::string& out, const Record& record, const KeyDef& key);

// Whether `a` and `b` hold the same stored bytes in every field and memo of
// `key`: then their sort values are the same, and the key need not be made
// for either.
bool sameKeyFields(const Record& a, const Record& b, const KeyDef& key);

// The smallest byte string greater than every string starting with `prefix`;
// null when there is none (prefix all 0xFF).
QByteArray prefixUpperBound(const QByteArray& prefix);

// The smallest byte string greater than `value`: a read from it starts past
// every row whose sort value is `value`.
QByteArray valueAfter(const QByteArray& value);

// Identifies how sort values are made: this encoding and the collation data.
// A file whose keys were made under another value must rebuild them.
QByteArray sortValueVersion();

} // namespace kv
