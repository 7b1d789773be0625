#pragma once

// Where KVAPP finds the school's data when it starts: a folder given on the
// command line, the current folder when it holds the files (as a program
// started from a terminal always did), else the place the user chose once
// and that is kept in the user's configuration.

#include "data/storage_choice.h"

#include <QString>
#include <optional>

namespace kv::setup {

// True when `dir` holds KVAPP.INI or one of the five data files: a folder
// KVAPP has worked in, or one a school filled.
bool folderHoldsSchool(const QString& dir);

// The place the user chose, as kept in the configuration file.
struct ChosenPlace {
    enum class Kind { Folder, Server };
    Kind kind = Kind::Folder;
    QString where; // the folder, or the connection string

    friend bool operator==(const ChosenPlace&, const ChosenPlace&) = default;
};

// The user's configuration file of KVAPP (in the XDG configuration folder,
// e.g. ~/.config/kvapp/datos.ini).
QString configFile();

// The kept answer; nothing when there is none (or it is unreadable).
std::optional<ChosenPlace> loadChosenPlace(const QString& file);
// Keeps the answer; false with the reason when the file cannot be written.
bool saveChosenPlace(const QString& file, const ChosenPlace& place, QString* error);

// The storage of a kept answer. A server's KVAPP.INI (window placements)
// is kept in the configuration folder.
StorageChoice storageFor(const ChosenPlace& place, const QString& file);

// The folder in the user's own data folder (e.g. ~/.local/share/kvapp/
// escuela-demo) where the demo school is made.
QString demoFolder();

// Connects once to the server named by `conninfo`; empty when it answered,
// else why not (a password in the string is refused before any attempt).
// A server that does not answer is given up after the connection's limit
// (ten seconds unless the string sets connect_timeout).
QString testServer(const QString& conninfo);

// How the program was started.
struct StartOptions {
    std::optional<QString> folder; // kvapp FOLDER
    bool chooseAgain = false; // kvapp --elegir-datos
};

// What the start-up does: use `place`, or ask first (`ask`, with the kept
// answer, if any, to offer again).
struct StartDecision {
    std::optional<StorageChoice> place;
    bool ask = false;
    std::optional<ChosenPlace> offered;
    // Said to the user before the question: a kept folder that is gone.
    QString note;
};

// The rule: a folder given wins; then --elegir-datos asks; then the
// current folder when it holds the files; then the kept answer (asked
// again when its folder is gone); with none, the question.
StartDecision decideStart(
    const StartOptions& options, const QString& currentFolder, const QString& configPath);

} // namespace kv::setup
