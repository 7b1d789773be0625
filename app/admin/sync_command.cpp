/*
 * Implements the sync command. It takes exactly one subject number, opens kvaprende on the server
 * and finds the subject's record in kvmaterias. It then passes the dictionary and that record to
 * synchroniseContents and prints the rows created and deleted. Wrong arguments give the usage
 * result; a subject not found or a failed synchronisation gives kFailed.
 */
#include "app/admin/sync_command.h"

#include "catalogue/sync/content_sync.h"
#include "data/files/kvmaterias.h"

namespace kv::admin {

int runSync(const Context& ctx, const QStringList& args)
{
    if (args.size() != 1) {
        return usageError(ctx, QStringLiteral("sync needs one subject number: sync SUBJECT"));
    }
    bool isNumber = false;
    const std::int32_t code = args[0].toInt(&isNumber);
    if (!isNumber) {
        return usageError(ctx, QStringLiteral("not a subject number: '%1'").arg(args[0]));
    }

    Session session(ctx);
    if (!openOnServer(ctx, session.dictionary.kvaprende.access)) {
        return kFailed;
    }
    DataFile& materias = session.dictionary.kvmaterias;
    // The first subject with that number in KVM:CLAVE_PRINCIPAL order. The key
    // leaves out number 0, so no subject 0 is ever found.
    Record subject(materias.access.def());
    subject.setInteger(KVM::NRO_REGISTRO, code);
    // The record serves as both key and result, so on success subject holds the record found,
    // whose MATERIA text goes into the report.
    const Status found = materias.access.fetch(KVM::CLAVE_PRINCIPAL, subject, subject);
    if (found != Status::Ok) {
        // Only a subject not found gets a message here; any other status returns kFailed without
        // printing anything in this function.
        if (found == Status::NoRecord) {
            print(ctx.err,
                QStringLiteral("kvadmin: there is no subject with number %1 in %2; nothing changed\n")
                    .arg(code)
                    .arg(materias.access.name()));
        }
        return kFailed;
    }

    const SyncResult result = synchroniseContents(session.dictionary, subject);
    if (!result.ok) {
        print(ctx.err,
            QStringLiteral("kvadmin: the synchronisation failed, nothing changed: %1\n").arg(result.error));
        return kFailed;
    }
    // result.deleted also counts rows of other subjects, so they are subtracted here and reported
    // on their own line. For example, 7 deleted with 2 of other subjects prints 5 here and 2
    // below.
    print(ctx.out,
        QStringLiteral("Subject %1 (%2): %3 tracking rows created, %4 deleted\n")
            .arg(code)
            .arg(subject.text(KVM::MATERIA))
            .arg(result.created)
            .arg(result.deleted - result.deletedOfOtherSubjects));
    if (result.deletedOfOtherSubjects > 0) {
        print(ctx.out,
            QStringLiteral("Rows of other subjects whose catalogue entries are gone: %1 deleted\n")
                .arg(result.deletedOfOtherSubjects));
    }
    // A non-empty copyBeforeDeleting names where the files were kept before rows with marks were
    // deleted.
    if (!result.copyBeforeDeleting.isEmpty()) {
        print(ctx.out,
            QStringLiteral("Rows with marks were deleted; the files as they were are kept in %1\n")
                .arg(result.copyBeforeDeleting));
    }
    return kSucceeded;
}

} // namespace kv::admin
