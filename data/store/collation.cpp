#include "data/store/collation.h"

#include "data/record/cp1252.h"
#include "data/store/collation_image/spanish_image.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unicode/ucol.h>
#include <vector>

namespace kv::collation {
namespace {

constexpr std::size_t kLevels = 4;

void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status)) {
        qFatal("Spanish collation unavailable (%s: %s)", what, u_errorName(status));
    }
}

struct Shared {
    CollatorPtr root; // the base of a collator opened from its image
    std::array<CollatorPtr, kLevels> byLevel;
    QByteArray version;
};

void configure(UCollator* c, Level level)
{
    UErrorCode status = U_ZERO_ERROR;
    switch (level) {
    case Level::Letters:
        ucol_setStrength(c, UCOL_PRIMARY);
        break;
    case Level::LettersAndCase:
        ucol_setStrength(c, UCOL_PRIMARY);
        ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &status);
        ucol_setAttribute(c, UCOL_CASE_FIRST, UCOL_UPPER_FIRST, &status);
        break;
    case Level::Accents:
        ucol_setStrength(c, UCOL_SECONDARY);
        break;
    case Level::AccentsAndCase:
        ucol_setStrength(c, UCOL_TERTIARY);
        ucol_setAttribute(c, UCOL_CASE_FIRST, UCOL_UPPER_FIRST, &status);
        break;
    }
    check(status, "attributes");
}

// The Spanish rules with the padding stand-ins added, once per process:
// from the image the build made of them, or from the rules themselves when
// this process's ICU is not the one the image was made with.
const Shared& shared()
{
    static const Shared instance = [] {
        Shared s;
        UErrorCode status = U_ZERO_ERROR;
        s.root.reset(ucol_open("", &status));
        std::string spanishVersion;
        CollatorPtr base = spanishFromImage(U_SUCCESS(status) ? s.root.get() : nullptr, spanishVersion);
        if (!base) {
            status = U_ZERO_ERROR;
            base = spanishFromRules(spanishVersion, status);
            check(status, "rules");
        }
        s.version = QByteArray::fromStdString(spanishVersion + '/' + versionText(base.get()));
        for (std::size_t i = 0; i < kLevels; ++i) {
            s.byLevel[i].reset(ucol_clone(base.get(), &status));
            check(status, "clone");
            configure(s.byLevel[i].get(), static_cast<Level>(i));
        }
        return s;
    }();
    return instance;
}

// Per thread: its own collators and buffers, reused from call to call.
// Sort keys made lately, by the text's hash: the records written together
// often repeat texts (a subject's name, a student's name in each of the
// subject's rows), and a key costs far more to make than to look up.
struct RecentKeys {
    static constexpr std::size_t kSlots = 128;
    struct Slot {
        std::string text;
        std::string key;
        bool used = false;
    };
    std::array<Slot, kSlots> entries;
};

struct Local {
    std::array<CollatorPtr, kLevels> byLevel;
    std::array<RecentKeys, kLevels> recent;
    std::u16string text;
    std::vector<uint8_t> key = std::vector<uint8_t>(128);
};

Local& local()
{
    thread_local Local instance;
    return instance;
}

UCollator* collator(Level level)
{
    CollatorPtr& c = local().byLevel[static_cast<std::size_t>(level)];
    if (!c) {
        UErrorCode status = U_ZERO_ERROR;
        c.reset(ucol_clone(shared().byLevel[static_cast<std::size_t>(level)].get(), &status));
        check(status, "clone");
    }
    return c.get();
}

// How each Windows-1252 character stands to the space in the letters' order.
enum class Rank : unsigned char { Ignored, Space, Below, Above };

const std::array<Rank, 256>& ranks()
{
    static const std::array<Rank, 256> table = [] {
        std::array<Rank, 256> t {};
        const char16_t space = u' ';
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(b));
            const int toSpace = compare(QStringView(&ch, 1), QStringView(&space, 1), Level::Letters);
            Rank& r = t[static_cast<std::size_t>(b)];
            if (b == ' ') {
                r = Rank::Space;
            } else if (compare(QStringView(&ch, 1), QStringView(u""), Level::Letters) == 0) {
                r = Rank::Ignored;
            } else {
                r = toSpace < 0 ? Rank::Below : Rank::Above;
            }
        }
        return t;
    }();
    return table;
}

// The text as the collator sees it: each space replaced by the stand-in for
// what follows it, spaces with nothing after them dropped, and the end of the
// text marked. Built from the back, then turned round.
void prepare(std::u16string& out, QByteArrayView text)
{
    const std::array<Rank, 256>& rank = ranks();
    out.clear();
    Rank next = Rank::Ignored; // the end
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const Rank r = rank[byte];
        if (r == Rank::Space) {
            if (next != Rank::Ignored) {
                out.push_back(next == Rank::Below ? kSpaceBeforeLow : kSpaceBeforeHigh);
            }
            continue;
        }
        out.push_back(cp1252::toUnicode(byte));
        if (r != Rank::Ignored) {
            next = r;
        }
    }
    std::reverse(out.begin(), out.end());
    out.push_back(kEnd);
}

} // namespace

void appendSortKey(std::string& out, QByteArrayView windows1252, Level level)
{
    Local& l = local();
    const std::string_view text(windows1252.data(), static_cast<std::size_t>(windows1252.size()));
    RecentKeys::Slot& slot = l.recent[static_cast<std::size_t>(level)]
                                 .entries[std::hash<std::string_view> {}(text) % RecentKeys::kSlots];
    if (slot.used && slot.text == text) {
        out += slot.key;
        return;
    }
    prepare(l.text, windows1252);
    UCollator* c = collator(level);
    const auto length = static_cast<int32_t>(l.text.size());
    int32_t needed
        = ucol_getSortKey(c, l.text.data(), length, l.key.data(), static_cast<int32_t>(l.key.size()));
    if (needed > static_cast<int32_t>(l.key.size())) {
        l.key.resize(static_cast<std::size_t>(needed));
        needed = ucol_getSortKey(c, l.text.data(), length, l.key.data(), needed);
    }
    // The count includes the terminating 0x00, which is kept.
    out.append(reinterpret_cast<const char*>(l.key.data()), static_cast<std::size_t>(needed));
    slot.text.assign(text);
    slot.key.assign(reinterpret_cast<const char*>(l.key.data()), static_cast<std::size_t>(needed));
    slot.used = true;
}

int compare(QStringView a, QStringView b, Level level)
{
    return ucol_strcoll(collator(level), reinterpret_cast<const UChar*>(a.utf16()),
        static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(b.utf16()),
        static_cast<int32_t>(b.size()));
}

QByteArray version()
{
    return shared().version;
}

} // namespace kv::collation
