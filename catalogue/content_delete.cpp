#include "catalogue/content_delete.h"

namespace kv {

Response runContentDelete(AppState& app)
{
    const QString previousProcedure = app.errors.procedureName();
    app.errors.setProcedureName(kContentFormProcedure);
    DataFile* const files[] = {&app.dict.kvaprende, &app.dict.kvmaterias};
    for (DataFile* f : files) {
        f->relate.open();
    }

    Response response = Response::Cancelled;
    for (;;) {
        if (app.dict.kvaprende.relate.deleteRecord() == Status::Ok) {
            response = Response::Completed;
            break;
        }
        if (app.errors.showMessage(Msg::DeleteRetry) != Answer::Yes) {
            break;
        }
    }

    for (DataFile* f : files) {
        f->relate.close();
    }
    app.errors.setProcedureName(previousProcedure);
    return response;
}

} // namespace kv
