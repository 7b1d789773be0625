/*
 * Holds one copy of the last accepted entry in AppState, memo cleared, so Ctrl+H can bring its
 * content back.
 */
#include "catalogue/content_history.h"

#include "data/files/kvaprende.h"

namespace kv {

QString contentInHistory(const AppState& app)
{
    // Gives empty text until a copy has been kept.
    return app.contentHistory ? app.contentHistory->text(KVAP::CONTENIDO_PRIORIZADO) : QString();
}

void keepInContentHistory(AppState& app, const Record& entry)
{
    app.contentHistory = entry;
    app.contentHistory->setRawMemo(KVAP::APRENDIZAJE_TRABAJO, {});
}

} // namespace kv
