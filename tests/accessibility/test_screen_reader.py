"""A teacher who cannot see the screen logs in, marks and prints with a
screen reader: everything found here is found by what the accessibility
interface exposes (names, roles, tables), and typed with real keys.

    test_screen_reader.py            the journey and the table of windows; fails on a fault
    test_screen_reader.py --survey   only prints the unnamed controls of each window
    test_screen_reader.py --journey  only the journey
"""

import re
import sys
import time

import pyatspi
import reader
from reader import Program, describe, pump, unnamed_controls, wait_for

DNI, BIRTH = "20345678", "14031968"


def active_window(p):
    return wait_for(lambda: next((w for w in p.windows() if w.getState().contains(pyatspi.STATE_ACTIVE)), None),
                    "an active window")


def survey():
    """Goes through every window by keys alone (as on a program whose controls
    have no names) and returns, per window, its unnamed focusable controls."""
    p = Program()
    seen = []

    def look(label):
        pump(1.0)
        w = active_window(p)
        seen.append((label, describe(w), [describe(o) for o in unnamed_controls(w)]))

    try:
        pump(1.0)
        look("login: D.N.I.")
        p.type(DNI)
        p.key("Return")
        look("login: date of birth")
        p.type(BIRTH)
        p.key("Return")
        pump(1.0)
        look("tracking: Informe de Progreso")
        p.key("ctrl+Tab")
        look("tracking: Contenidos")
        p.key("ctrl+h")
        look("historial")
        p.key("Escape")
        p.key("ctrl+Tab")
        look("tracking: Resumen")
        p.key("ctrl+shift+Tab")
        p.key("alt+c")
        look("catalogue")
        p.key("alt+a")
        look("catalogue form")
        p.key("Escape")
        pump(0.5)
        p.key("alt+s")
        pump(1.5)
        p.key("alt+p")
        pump(2.0)
        look("print preview")
        p.key("Escape")
    finally:
        p.end()
    return seen


def print_survey(seen):
    print("%-32s %-46s %s" % ("window", "as read", "unnamed focusable controls"))
    for label, window, unnamed in seen:
        print("%-32s %-46s %d %s" % (label, window, len(unnamed), ", ".join(unnamed)))


def find(window, role, name):
    return wait_for(lambda: next((o for o in reader.walk(window) if o.getRoleName() == role and o.name == name), None),
                    "the %s %r in %s" % (role, name, describe(window)))


def tab_to(p, control, limit=20):
    """Tab, as a teacher does, until `control` holds the focus."""
    for _ in range(limit):
        if control.getState().contains(pyatspi.STATE_FOCUSED):
            return
        p.key("Tab")
    raise AssertionError("Tab never reached %s (focus on %s)" % (describe(control), describe(p.focused())))


def column_of(table, header):
    t = table.queryTable()
    names = [t.getColumnHeader(c).name if t.getColumnHeader(c) else "" for c in range(t.nColumns)]
    assert header in names, "no column %r in %s: %r" % (header, describe(table), names)
    return names.index(header)


def highlighted_row(table):
    rows = table.queryTable().getSelectedRows()
    assert len(rows) == 1, "%s highlights %r" % (describe(table), rows)
    return rows[0]


def cell(table, row, column):
    return table.queryTable().getAccessibleAt(row, column)


def pick_by_prefix(table, column, wanted):
    """A row whose text in `column` the first three letters find alone (plain letters)."""
    t = table.queryTable()
    names = [cell(table, r, column).name for r in range(t.nRows)]
    for r, name in enumerate(names):
        prefix = name[:3]
        if prefix.isascii() and prefix.isalpha() and wanted(r) \
                and sum(n.upper().startswith(prefix.upper()) for n in names) == 1:
            return r, name
    raise AssertionError("no row of %s to find by its first letters" % describe(table))


def edit_row(p, columns, row_name, typed):
    """Enter edits the highlighted row: the entry says its column and what
    names the row; the text is typed in the first column, Tab moves the
    focus on to the second one, Enter stores the row."""
    first, second = columns
    p.key("Return")
    p.wait_focus("text", "%s, %s" % (first, row_name))
    p.type(typed)
    p.key("Tab")
    p.wait_focus("text", "%s, %s" % (second, row_name))
    p.key("Return")


def log_in(p):
    login = p.window("Ingreso del docente")
    dni = find(login, "text", "D.N.I.")
    p.wait_focus("text", "D.N.I.")

    # A D.N.I. of nobody: the message on the window reaches the reader as an alert.
    p.type("11111111")
    p.key("Return")
    alert = find(login, "alert", "D.N.I. Docente No encontrado .....")
    assert alert.getState().contains(pyatspi.STATE_SHOWING)
    assert dni.description == "D.N.I. Docente No encontrado .....", dni.description

    # Enter on a good D.N.I. takes the focus to the date and nowhere else.
    p.type(DNI)
    p.focus_events.clear()
    p.key("Return")
    p.wait_focus("text", "Fecha de nacimiento (ddmmaaaa)")
    assert p.focus_events == [("text", "Fecha de nacimiento (ddmmaaaa)")], p.focus_events
    find(login, "alert", "GONZÁLEZ, María Inés")

    # A wrong date is told; the right one logs in.
    date = find(login, "text", "Fecha de nacimiento (ddmmaaaa)")
    p.type("01011990")
    p.key("Return")
    wait_for(lambda: date.description, "the wrong date told on the date entry")
    p.type(BIRTH)
    p.key("Return")
    return p.window("Seguimiento de notas")


def mark_grade_book(p, window):
    grades = find(window, "table", "Libreta")
    # Headers are words, and the file's own numbers, never on the screen, are not offered.
    subject_box = wait_for(lambda: next(o for o in reader.walk(window)
                                        if o.getRoleName() == "combo box" and reader.label_of(o) == "Materia"),
                           "the drop-down labelled 'Materia'")
    # Its value is the subject's name; the rest of the row (cycle, course,
    # division) is said beside it, so that two courses of one subject differ.
    assert re.search(r"Ciclo, \d+, \w", subject_box.description), (describe(subject_box), subject_box.description)
    subjects = subject_box.getChildAtIndex(0)  # its list, closed
    for table in (grades, subjects):
        headers = [table.queryTable().getColumnHeader(c).name for c in range(table.queryTable().nColumns)]
        assert headers and all(h and "_" not in h for h in headers), (describe(table), headers)
        assert "Número de registro" not in headers, (describe(table), headers)
    tab_to(p, grades)
    student_column = column_of(grades, "Alumno")
    first_mark = column_of(grades, "ETAPA 1")
    row, student = pick_by_prefix(grades, student_column, lambda r: cell(grades, r, first_mark).name == "")

    # Typing the first letters of the name moves to the student; the reader
    # is told the student, not the file number.
    p.focus_events.clear()
    p.type(student[:3].lower())
    assert highlighted_row(grades) == row, (highlighted_row(grades), row, student)
    assert p.focus_events and p.focus_events[-1][1] == student, p.focus_events

    edit_row(p, ("ETAPA 1", "ETAPA 2"), student, "mb")
    wait_for(lambda: grades.getState().contains(pyatspi.STATE_FOCUSED), "the focus back on the grade book")

    stored = cell(grades, row, first_mark)
    assert (stored.name, stored.description) == ("MB", "ETAPA 1, " + student), (stored.name, stored.description)
    marks = [r["KVL:FINAL1"] for r in p.export("KVLIBRETA") if r["KVL:ALUMNO"] == student]
    assert "MB" in marks, marks


def mark_contents(p, window):
    p.key("ctrl+Tab")
    students = find(window, "table", "Alumnos")
    tab_to(p, students)
    name_column = column_of(students, "Apellido y nombre")
    row, student = pick_by_prefix(students, name_column, lambda r: True)
    p.type(student[:3].lower())
    assert highlighted_row(students) == row, (highlighted_row(students), row, student)

    contents = find(window, "table", "Contenidos del alumno")
    tab_to(p, contents)
    # Down to a content not marked yet, so that the mark is a change.
    logrado = column_of(contents, "LOGRADO")
    for _ in range(contents.queryTable().nRows):
        if cell(contents, highlighted_row(contents), logrado).name == "":
            break
        p.key("Down")
    assert cell(contents, highlighted_row(contents), logrado).name == "", "no content without LOGRADO"
    content = cell(contents, highlighted_row(contents), column_of(contents, "Contenido priorizado")).name
    edit_row(p, ("LOGRADO", "PENDIENTE"), content, "x")
    rows = [r for r in p.export("KVSEGUIR")
            if r["KVG:ALUMNO"] == student and r["KVG:CONTENIDO_PRIORIZADO"].startswith(content)]
    assert [(r["KVG:LOGRADO"], r["KVG:PENDIENTE"]) for r in rows] == [("X", "-")], rows


def history_and_undo(p, window):
    """Ctrl+H on the tracking row just marked: the reader gets the history
    window with its table focused, read as words; Esc goes back to the row,
    and Ctrl+Z takes the mark back and says so."""
    contents = find(window, "table", "Contenidos del alumno")
    before = p.export("KVSEGUIR")
    p.key("ctrl+h")
    history = p.window("Historial de la fila")
    changes = find(history, "table", "Cambios de la fila, el más reciente primero")
    p.wait_focus("table", changes.name)
    t = changes.queryTable()
    headers = [t.getColumnHeader(c).name for c in range(t.nColumns)]
    assert headers == ["Fecha y hora", "Quién", "Campo", "Antes", "Después"], headers
    newest = [cell(changes, 0, c).name for c in range(t.nColumns)]
    assert newest[1] == "GONZÁLEZ, María Inés (D.N.I. %s)" % DNI, newest
    assert newest[2] in ("LOGRADO", "PENDIENTE", "EN PROCESO", "PPI"), newest  # an X dashes the others
    p.key("Escape")
    p.wait_focus("table", contents.name)
    p.key("ctrl+z")
    # The reader is told what was undone, at the row it was undone on.
    wait_for(lambda: contents.description.startswith("Se deshizo su cambio: LOGRADO X → (vacío)"),
             "the undo told on the tracking rows")
    after = p.export("KVSEGUIR")
    changed = [(a["KVG:LOGRADO"], b["KVG:LOGRADO"]) for a, b in zip(before, after) if a != b]
    assert changed == [("X", "")], changed


def journey():
    p = Program()
    try:
        window = log_in(p)
        mark_grade_book(p, window)
        mark_contents(p, window)
        history_and_undo(p, window)
        # Only the control with the keyboard focus says it has it.
        pump(0.5)
        focused = [describe(o) for w in p.windows() for o in reader.walk(w)
                   if o.getState().contains(pyatspi.STATE_FOCUSED)]
        assert len(focused) == 1, focused
    finally:
        p.end()


def main():
    if "--journey" not in sys.argv:
        seen = survey()
        print_survey(seen)
        if "--survey" in sys.argv:
            return 0
        unnamed = [(label, n) for label, _, n in seen if n]
        assert not unnamed, "controls without a name: %r" % unnamed
    journey()
    print("journey: logged in, marked ETAPA 1 and LOGRADO, read the history and undid the mark by what a screen reader reads")
    return 0


if __name__ == "__main__":
    sys.exit(main())
