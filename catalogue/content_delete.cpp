/*
 * Deletes a catalogue entry without a window, inside the content form's frame. It takes the form's
 * procedure name, opens both files' relates and asks first when students hold marks. It retries as
 * long as the user says Yes, then closes the files and restores the previous name.
 */
#include "catalogue/content_delete.h"

#include "catalogue/marks_question.h"

#include <QApplication>

namespace kv {

Response runContentDelete(AppState& app, const Record& entry)
{
    const QString previousProcedure = app.errors.procedureName();
    app.errors.setProcedureName(kContentFormProcedure);
    DataFile* const files[] = {&app.dict.kvaprende, &app.dict.kvmaterias};
    for (DataFile* f : files) {
        f->relate.open();
    }

    Response response = Response::Cancelled;
    // Rows with marks go with the entry (the synchronisation copies the
    // files first): the teacher decides.
    const int students = studentsWithMarksFor(app.dict, entry);
    // With no students there is no question; otherwise deletion goes ahead only on the Delete
    // answer.
    bool deleting = students == 0
        || askBeforeDeleting(QApplication::activeWindow(), students) == DeletingAnswer::Delete;
    while (deleting) {
        // Deletes the file's current record; `entry` serves only to count the students with marks.
        if (app.dict.kvaprende.relate.deleteRecord() == Status::Ok) {
            response = Response::Completed;
            break;
        }
        // Any answer but Yes leaves the loop, and the response stays Cancelled.
        deleting = app.errors.showMessage(Msg::DeleteRetry) == Answer::Yes;
    }

    // The files are closed whether or not the entry went.
    for (DataFile* f : files) {
        f->relate.close();
    }
    app.errors.setProcedureName(previousProcedure);
    return response;
}

} // namespace kv
