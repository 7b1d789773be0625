/*
 * Asks, before a catalogue change drops the marks of an entry's tracking rows, what should happen
 * to them. studentsWithMarksFor() gives the count the question names: -1 when the files could not
 * be read, 0 when another entry shares the wording, otherwise the students with marks. Both
 * questions build their buttons through ask(), which returns the index of the choice taken. Each
 * question maps that index through an answers array kept in the same order as its choices.
 */
#include "catalogue/marks_question.h"

#include "catalogue/catalogue_layout.h"
#include "data/access/entry_tracking.h"
#include "shell/keyboard_return.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace kv {
namespace {

// The box's headline. A negative count admits the number is unknown, 1 takes the singular, and any
// other count is plural, so 3 gives "3 alumnos tienen…".
QString whoHasMarks(int students)
{
    if (students < 0) {
        return QStringLiteral("No se pudo saber cuántos alumnos tienen marcas u observaciones en este "
                              "contenido; puede haberlos.");
    }
    if (students == 1) {
        return QStringLiteral("1 alumno tiene marcas u observaciones en este contenido.");
    }
    return QStringLiteral("%1 alumnos tienen marcas u observaciones en este contenido.").arg(students);
}

// One button: its visible text with its & shortcut letter, the name screen readers announce, and
// its role in the box.
struct Choice {
    QString text;
    QString accessibleName;
    QMessageBox::ButtonRole role;
};

// The index of the choice taken; `back` also when the box is closed.
std::size_t ask(QWidget* parent, const char* title, int students, const QString& consequences,
    const std::vector<Choice>& choices, std::size_t defaultChoice, std::size_t back)
{
    const KeyboardReturn keyboardBack;
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QString::fromUtf8(title));
    box.setAccessibleName(box.windowTitle());
    box.setText(whoHasMarks(students));
    box.setInformativeText(consequences);
    std::vector<QPushButton*> buttons;
    for (const Choice& c : choices) {
        buttons.push_back(box.addButton(c.text, c.role));
        buttons.back()->setAccessibleName(c.accessibleName);
    }
    // Enter takes defaultChoice, and Escape takes back.
    box.setDefaultButton(buttons.at(defaultChoice));
    box.setEscapeButton(buttons.at(back));
    box.exec();
    // A box closed without any of these buttons gives no match, so the result falls back to back.
    const auto taken = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return taken == buttons.end() ? back : static_cast<std::size_t>(taken - buttons.begin());
}

} // namespace

// countEntriesWorded counts the catalogue entries with this entry's wording. For example, 2 means
// another entry keeps the rows, so no marks are lost and the answer is 0.
int studentsWithMarksFor(Dictionary& dict, const Record& entry)
{
    int entries = 0;
    if (countEntriesWorded(dict.kvaprende.access, entry, entries) != Status::Ok) {
        return -1;
    }
    if (entries > 1) {
        return 0; // another entry keeps the rows
    }
    int students = 0;
    if (countStudentsWithMarks(dict.kvseguir.access, entry, students) != Status::Ok) {
        return -1;
    }
    return students;
}

// Index 0, keeping the marks, is the default and index 2, going back, is the escape. Reordering
// the choices requires reordering the answers array with them.
RewordingAnswer askBeforeRewording(QWidget* parent, int students)
{
    const std::vector<Choice> choices {
        {QStringLiteral("&Conservar las marcas"), QStringLiteral("Conservar las marcas para el texto nuevo"),
            QMessageBox::AcceptRole},
        {QStringLiteral("Empezar en &blanco"), QStringLiteral("Empezar en blanco para el texto nuevo"),
            QMessageBox::DestructiveRole},
        {QStringLiteral("&Volver al formulario"), QStringLiteral("Volver al formulario sin guardar"),
            QMessageBox::RejectRole},
    };
    const RewordingAnswer answers[]
        = {RewordingAnswer::KeepMarks, RewordingAnswer::StartBlank, RewordingAnswer::Back};
    return answers[ask(parent, marks_question_layout::kRewordingTitle, students,
        QStringLiteral("¿Qué se hace con esas marcas al cambiar el texto?\n\n"
                       "Conservar las marcas: pasan al texto nuevo, con las mismas observaciones.\n"
                       "Empezar en blanco: se guarda antes una copia de seguridad de los datos y "
                       "cada alumno queda con el texto nuevo sin marcas.\n"
                       "Volver: no se guarda nada y el formulario sigue abierto."),
        choices, 0, 2)];
}

// Both the default and the escape are index 1, going back, so Enter alone never deletes.
DeletingAnswer askBeforeDeleting(QWidget* parent, int students)
{
    const std::vector<Choice> choices {
        {QStringLiteral("&Borrar con sus marcas"), QStringLiteral("Borrar el contenido con sus marcas"),
            QMessageBox::DestructiveRole},
        {QStringLiteral("&Volver"), QStringLiteral("Volver sin borrar"), QMessageBox::RejectRole},
    };
    const DeletingAnswer answers[] = {DeletingAnswer::Delete, DeletingAnswer::Back};
    return answers[ask(parent, marks_question_layout::kDeletingTitle, students,
        QStringLiteral("¿Borrar el contenido con sus marcas?\n\n"
                       "Borrar: se guarda antes una copia de seguridad de los datos y se borran el "
                       "contenido y sus marcas.\n"
                       "Volver: no se borra nada."),
        choices, 1, 1)];
}

} // namespace kv
