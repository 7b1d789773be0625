/*
 * Numbers catalogue entries by their link: each distinct content and learning text, without
 * trailing spaces, gets an id in order of first sight, and the triple of subject and the two ids
 * maps to the entry's number. find() only looks up, so a row text never seen means no entry.
 */
#include "catalogue/sync/tracking_links.h"

#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"

#include <algorithm>

namespace kv {
namespace {

std::string_view withoutPadding(std::string_view text)
{
    // Only spaces are stripped; a trailing tab or other whitespace stays part of the text.
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

std::size_t CatalogueLinks::LinkHash::operator()(const Link& l) const
{
    const auto a = static_cast<std::uint64_t>(static_cast<std::uint32_t>(l.subject));
    const auto b = static_cast<std::uint64_t>(static_cast<std::uint32_t>(l.content));
    const auto c = static_cast<std::uint64_t>(static_cast<std::uint32_t>(l.learning));
    // Subject and content fill the high and low 32 bits before the learning is mixed in; negative
    // numbers keep their bit pattern through the unsigned casts.
    return std::hash<std::uint64_t> {}((a << 32 | b) * 0x9E3779B97F4A7C15ull ^ c);
}

int CatalogueLinks::idOf(TextIds& ids, std::string_view text)
{
    const auto it = ids.find(text);
    if (it != ids.end()) {
        return it->second;
    }
    // Ids run 0, 1, 2… because the map grows by exactly one per new text.
    const int id = static_cast<int>(ids.size());
    ids.emplace(std::string(text), id);
    return id;
}

int CatalogueLinks::add(const Record& entry)
{
    const Link link {entry.integer(KVAP::COD_MATERIA),
        idOf(contents_, withoutPadding(view(entry.rawText(KVAP::CONTENIDO_PRIORIZADO)))),
        idOf(learnings_, withoutPadding(view(entry.rawMemo(KVAP::APRENDIZAJE_TRABAJO))))};
    // emplace keeps an existing link's number, so a second entry with an equal link gets the first
    // one's.
    return links_.emplace(link, static_cast<int>(links_.size())).first->second;
}

int CatalogueLinks::foundId(const TextIds& ids, std::string_view text)
{
    const auto it = ids.find(withoutPadding(text));
    return it == ids.end() ? -1 : it->second;
}

int CatalogueLinks::find(const Record& row) const
{
    // A memo longer than the file holds counts only as far as it is kept.
    const auto learningSize = static_cast<std::size_t>(row.def().memos[KVG::APRENDIZAJE_TRABAJO].size);
    const std::string_view learning = view(row.rawMemo(KVG::APRENDIZAJE_TRABAJO));
    const int c = foundId(contents_, view(row.rawText(KVG::CONTENIDO_PRIORIZADO)));
    // The learning is cut to the field's memo size before lookup, e.g. 300 stored bytes in a
    // 255-byte field are matched on the first 255.
    const int l = foundId(learnings_, learning.substr(0, std::min(learningSize, learning.size())));
    if (c < 0 || l < 0) {
        return -1;
    }
    const auto it = links_.find({row.integer(KVG::COD_MATERIA), c, l});
    return it == links_.end() ? -1 : it->second;
}

} // namespace kv
