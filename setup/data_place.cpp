/*
 * Decides where the school's data live at start-up and keeps the user's answer to that question.
 * decideStart checks, in this order, a folder given on the command line, the --elegir-datos
 * request, the current folder (through folderHoldsSchool) and the answer that loadChosenPlace
 * reads from the [Datos] section of the configuration file. It turns the winning place into a
 * StorageChoice with storageChoice or storageFor. saveChosenPlace writes an answer back into the
 * same section, setting one of its two keys and removing the other. testServer checks a connection
 * string before a server answer is taken.
 */
#include "setup/data_place.h"

#include "data/backup/data_copy.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/server/pg_connection.h"
#include "data/store/ini_file.h"
#include "shell/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace kv::setup {
namespace {

const QString kSection = QStringLiteral("Datos");
const QString kFolderKey = QStringLiteral("Carpeta");
const QString kServerKey = QStringLiteral("Servidor");

} // namespace

bool folderHoldsSchool(const QString& dir)
{
    const QDir folder(dir);
    // KVAPP.INI alone is enough: a folder holding only that file counts as a school.
    if (QFileInfo::exists(folder.filePath(QStringLiteral("KVAPP.INI")))) {
        return true;
    }
    // The first of the five data files found at its dataFilePath settles it; none has to be
    // readable.
    for (const FileDef* def :
        {&kvlibretaFile(), &kvaprendeFile(), &kvmateriasFile(), &kvaluapFile(), &kvseguirFile()}) {
        if (QFileInfo::exists(dataFilePath(dir, *def))) {
            return true;
        }
    }
    return false;
}

QString configFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("kvapp/datos.ini"));
}

QString demoFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("kvapp/escuela-demo"));
}

std::optional<ChosenPlace> loadChosenPlace(const QString& file)
{
    IniFile ini;
    // The load's result is not looked at: a file that yields no values ends in nullopt below.
    ini.load(file);
    // Servidor is read before Carpeta, so a file holding both keys gives a server. A value of only
    // spaces counts as absent, and the value kept is trimmed.
    if (const auto server = ini.value(kSection, kServerKey); server && !server->trimmed().isEmpty()) {
        return ChosenPlace {ChosenPlace::Kind::Server, server->trimmed()};
    }
    if (const auto folder = ini.value(kSection, kFolderKey); folder && !folder->trimmed().isEmpty()) {
        return ChosenPlace {ChosenPlace::Kind::Folder, folder->trimmed()};
    }
    return std::nullopt;
}

bool saveChosenPlace(const QString& file, const ChosenPlace& place, QString* error)
{
    // The configuration folder (e.g. ~/.config/kvapp) is made first; mkpath also succeeds when it
    // already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        *error = QStringLiteral("No se pudo crear la carpeta %1.").arg(QFileInfo(file).absolutePath());
        return false;
    }
    IniFile ini;
    // Loading the existing file first lets other sections and keys survive the save.
    ini.load(file);
    const bool server = place.kind == ChosenPlace::Kind::Server;
    // The other kind's key is removed because loadChosenPlace prefers Servidor: a leftover server
    // key would otherwise win over a newly chosen folder.
    ini.remove(kSection, server ? kFolderKey : kServerKey);
    ini.setValue(kSection, server ? kServerKey : kFolderKey, place.where);
    if (!ini.save(file)) {
        *error = QStringLiteral("No se pudo guardar la elección en %1.").arg(file);
        return false;
    }
    return true;
}

StorageChoice storageFor(const ChosenPlace& place, const QString& file)
{
    if (place.kind == ChosenPlace::Kind::Folder) {
        return storageChoice(place.where); // its KVAPP.INI may name the school server
    }
    // For a server, the folder part is the configuration file's own folder, which is where a
    // server's KVAPP.INI is then kept.
    StorageChoice choice {QFileInfo(file).absolutePath(), place.where, {}};
    // The second argument tells where the string was read, e.g. ".../datos.ini ([Datos]
    // Servidor=)".
    choice.refusal = passwordRefusal(place.where, QStringLiteral("%1 ([Datos] Servidor=)").arg(file));
    return choice;
}

QString testServer(const QString& conninfo)
{
    // Only whether the string is refused matters here; the refusal's own text is replaced by
    // advice to use .pgpass.
    if (!passwordRefusal(conninfo, QString()).isEmpty()) {
        return QStringLiteral(
            "la conexión lleva una contraseña, que no se guarda aquí: quítela y póngala en el "
            "archivo .pgpass de la carpeta personal de cada usuario");
    }
    // The program's own connection, with its time limit and its waiting
    // window: the test is the first connection the school will make.
    const pg::Connection db(conninfo);
    // An empty string means the server answered.
    return db.ok() ? QString() : db.errorText();
}

StartDecision decideStart(
    const StartOptions& options, const QString& currentFolder, const QString& configPath)
{
    StartDecision decision;
    if (options.folder) {
        // A given folder is made absolute and used as it is, even when it holds no school; the
        // configuration file is not read.
        decision.place = storageChoice(QFileInfo(*options.folder).absoluteFilePath());
        return decision;
    }
    // Read before the --elegir-datos check so that the kept answer can be offered again in the
    // question.
    const auto kept = loadChosenPlace(configPath);
    if (options.chooseAgain) {
        decision.ask = true;
        decision.offered = kept;
        return decision;
    }
    // The current folder wins over the kept answer whenever it holds school files.
    if (folderHoldsSchool(currentFolder)) {
        decision.place = storageChoice(currentFolder);
        return decision;
    }
    if (!kept) {
        decision.ask = true;
        return decision;
    }
    // Only a kept folder is checked for existence; a kept server goes to storageFor without any
    // connection test.
    if (kept->kind == ChosenPlace::Kind::Folder && !QFileInfo(kept->where).isDir()) {
        decision.ask = true;
        decision.offered = kept;
        decision.note = QStringLiteral("No se encuentra la carpeta %1: elija otra vez dónde están los datos.")
                            .arg(QDir::toNativeSeparators(kept->where));
        return decision;
    }
    decision.place = storageFor(*kept, configPath);
    return decision;
}

} // namespace kv::setup
